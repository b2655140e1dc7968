/*
 * Shows the column titles as labels and places them with the same arithmetic as the rows,
 * DiskHealthTableRowView::columnRect(), so that titles and cells line up when header and rows are
 * equally wide. applyLook() translates the titles again on each call, which lets it serve both the
 * constructor and a later language change.
 */
#include "ViewController/Main/Bottom/DiskHealth/View/DiskHealthTableHeaderView.h"

#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Kit/Layer.h"
#include "ViewController/Main/Bottom/DiskHealth/View/DiskHealthTableRowView.h"

namespace {
// Keys for localize(), one per label, in the column order of columnRect().
constexpr const char* kTitles[] = {"ST", "ID", "Attribute", "Current", "Threshold"};
constexpr int kCellInset = 6;
}  // namespace

DiskHealthTableHeaderView::DiskHealthTableHeaderView(QWidget* parent) : vc::kit::View(parent) {
  for (QLabel*& l : labels_) {
    l = new QLabel(this);
    l->setTextFormat(Qt::PlainText);
  }
  labels_[0]->setAlignment(Qt::AlignCenter);
  labels_[1]->setAlignment(Qt::AlignCenter);
  for (int i = 2; i < 5; ++i) labels_[size_t(i)]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  resize(400, kHeight);
  applyLook();
}

void DiskHealthTableHeaderView::applyLook() {
  layer().setBackgroundColor(colorWithHex(QStringLiteral("#F3F9FA")));
  const QColor gray = colorWithHex(QString::fromLatin1(AppConstants::grayColorHex));
  for (size_t i = 0; i < labels_.size(); ++i) {
    QLabel* l = labels_[i];
    l->setFont(sfProFont(12));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, gray);
    l->setPalette(p);
    const QString title = localize(kTitles[i]);
    if (l->text() != title) l->setText(title);
  }
}

void DiskHealthTableHeaderView::resizeEvent(QResizeEvent* event) {
  vc::kit::View::resizeEvent(event);
  // Each title stands over its column of the rows.
  for (int i = 0; i < 5; ++i) {
    const QRect r = DiskHealthTableRowView::columnRect(i, width(), height());
    // State and ID are centred in the full column; the others are inset like the cells below them.
    // At a width of 400 the attribute column starts at 96 and is 134 wide, so its title gets x =
    // 102 and a width of 122.
    labels_[size_t(i)]->setGeometry(i < 2 ? r : r.adjusted(kCellInset, 0, -kCellInset, 0));
  }
}
