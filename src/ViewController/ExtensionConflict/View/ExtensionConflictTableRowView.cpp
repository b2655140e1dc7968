/*
 * Fills, lays out and paints one row card. The constructor makes the children and fixes the row
 * height, dataModel puts a record's texts into the two labels, and every resize places the
 * children again and shortens the texts to the new width. The labels' tool tips carry the full
 * texts between these steps, so no copy of the record is kept.
 */
#include "ViewController/ExtensionConflict/View/ExtensionConflictTableRowView.h"

#include <QPainterPath>

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Extension/ImageExtension.h"
#include "Kit/ImageView.h"
#include "View/CanTruncatedTextField.h"
#include "ViewController/Dialogs/DialogLook.h"

namespace {

constexpr int kIconLeft = 14;
constexpr int kIconSide = 36;
constexpr int kTextLeft = kIconLeft + kIconSide + 12;
constexpr int kTextRight = 14;

}  // namespace

ExtensionConflictTableRowView::ExtensionConflictTableRowView(QWidget* parent)
    : View(parent),
      icon_(new vc::kit::ImageView(this)),
      nameLabel_(new CanTruncatedTextField(this)),
      pathLabel_(new CanTruncatedTextField(this)) {
  loadImage(icon_, QString::fromLatin1(kIcon));
  nameLabel_->setCustomFont(sfProBoldFont(13));
  nameLabel_->setCustomTextColor(DialogLook::color(AppConstants::blackColorHex));
  nameLabel_->setCustomAlignment(Qt::AlignLeft);
  pathLabel_->setCustomFont(sfProFont(11));
  pathLabel_->setCustomTextColor(DialogLook::color(AppConstants::grayColorHex));
  pathLabel_->setCustomAlignment(Qt::AlignLeft);
  setFixedHeight(kRowHeight);
}

void ExtensionConflictTableRowView::dataModel(const ConflicAppInfo& record) {
  nameLabel_->setTextWithEllipsis(QString::fromStdString(record.AppName));
  pathLabel_->setTextWithEllipsis(QString::fromStdString(record.AppPath));
}

void ExtensionConflictTableRowView::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  // The text column starts at 14 + 36 + 12 = 62, so a row 300 wide leaves 300 - 62 - 14 = 224. A
  // row narrower than 76 would give a negative width, hence the floor of 0.
  const int textWidth = std::max(0, width() - kTextLeft - kTextRight);
  icon_->setGeometry(kIconLeft, (kRowHeight - kIconSide) / 2, kIconSide, kIconSide);
  nameLabel_->setGeometry(kTextLeft, 20, textWidth, 18);
  pathLabel_->setGeometry(kTextLeft, 40, textWidth, 16);
  // Must follow setGeometry, because the shortening depends on the label's width. The source is
  // the tool tip, as the visible text may already have lost its end.
  nameLabel_->setTextWithEllipsis(nameLabel_->toolTip());
  pathLabel_->setTextWithEllipsis(pathLabel_->toolTip());
}

void ExtensionConflictTableRowView::draw(QPainter& painter) {
  // A pen one pixel wide is centred on its path, so the half pixels put the edge on whole pixels
  // and inside the row. At height 76 the card runs from 6.5 to 69.5.
  const QRectF card = QRectF(rect()).adjusted(0.5, kCardInset + 0.5, -0.5, -kCardInset - 0.5);
  QPainterPath path;
  path.addRoundedRect(card, AppConstants::radius8, AppConstants::radius8);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(path, DialogLook::color(kCardHex));
  painter.setPen(QPen(DialogLook::color(kCardEdgeHex), 1));
  painter.drawPath(path);
}
