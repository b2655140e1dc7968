#include "ViewController/Main/Bottom/Clone/SelectDisk/View/SelectDiskTableRowView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Kit/Bundle.h"
#include "Kit/ImageView.h"
#include "Kit/Layer.h"
#include "Tools/ByteFormat.h"
#include "View/HighLightButton.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"

using namespace AppConstants;

SelectDiskTableRowView::SelectDiskTableRowView(QWidget* parent)
    : vc::kit::View(parent),
      icon_(new vc::kit::ImageView(this)),
      name_(new QLabel(this)),
      desc_(new QLabel(this)),
      button_(new HighLightButton(this)),
      topLabel_(new QLabel(this)) {
  setMouseTracking(true);
  CloneLook::stylePrimary(button_, sfProFont(13), QStringLiteral("Select"));
  button_->layer().setCornerRadius(radius6);
  connect(button_, &HighLightButton::clicked, this, [this] { selectDiskButtonClicked(); });
  name_->setFont(sfProMediumFont(14));
  desc_->setFont(sfProFont(12));
  for (QLabel* l : {name_, desc_}) l->setTextFormat(Qt::PlainText);
  // The size label over the button.
  topLabel_->raise();
  CloneLook::styleLabel(topLabel_, sfProFont(13), grayColorHex);
  topLabel_->setAlignment(Qt::AlignCenter);
  vc::kit::Layer& l = vc::kit::Layer::of(topLabel_);
  l.setBackgroundColor(CloneLook::hex(hoverClickViewNormalBgHex));
  l.setBorderColor(colorWithHex(QString::fromLatin1(blackBgHex), 0.2));
  l.setBorderWidth(kBorderWidth);
  l.setCornerRadius(radius6);
  l.setMasksToBounds(true);
  topLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  topLabel_->show();
  resize(520, kRowHeight);
}

QString SelectDiskTableRowView::descriptionText(bool isExternal, const std::optional<std::string>& partionMap) {
  const QString kind = localize(isExternal ? "USB External Disk" : "Internal Physical Disk");
  const std::string scheme = partionMap.value_or(std::string());
  if (scheme.empty() || scheme == " ") return kind;
  return QStringLiteral("%1 (%2)").arg(kind, QString::fromStdString(scheme));
}

QString SelectDiskTableRowView::sizeText(int64_t bytes) {
  const FormattedBytes f = formatBytes(bytes);
  return QStringLiteral("%1 %2").arg(f.value, rawValue(f.unit));
}

void SelectDiskTableRowView::diskModel(const UIDiskEntry& entry) {
  button_->setCustomTitle(localize("Select"));
  CloneLook::styleLabel(name_, name_->font(), blackColorHex);
  CloneLook::styleLabel(desc_, desc_->font(), grayColorHex);
  icon_->setNamedImage(QString::fromLatin1(entry.isExternal ? "icon_external_disk" : "icon_Internal_disk"),
                       vc::kit::Bundle::main());
  name_->setText(QString::fromStdString(entry.diskName.value_or(std::string())));
  desc_->setText(descriptionText(entry.isExternal, entry.partionMap));
  topLabel_->setText(sizeText(entry.diskSize));
}

void SelectDiskTableRowView::selectDiskButtonClicked() {
  if (delegate_) delegate_->clickedSelectDiskButton(this);
}

void SelectDiskTableRowView::draw(QPainter& painter) {
  const QRectF card = QRectF(rect()).adjusted(0.5, kCardInset + 0.5, -0.5, -kCardInset - 0.5);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(CloneLook::hex(hoverClickViewPressBgHex), 1));
  painter.setBrush(CloneLook::hex(hoverClickViewNormalBgHex));
  painter.drawRoundedRect(card, radius8, radius8);
}

void SelectDiskTableRowView::resizeEvent(QResizeEvent*) {
  const int h = height();
  icon_->setGeometry(16, (h - kIconSide) / 2, kIconSide, kIconSide);
  const int textLeft = 16 + kIconSide + 12;
  const int textWidth = width() - textLeft - kButtonWidth - 32;
  name_->setGeometry(textLeft, h / 2 - 20, textWidth, 20);
  desc_->setGeometry(textLeft, h / 2 + 2, textWidth, 18);
  const QRect button(width() - kButtonWidth - 16, (h - kButtonHeight) / 2, kButtonWidth, kButtonHeight);
  button_->setGeometry(button);
  topLabel_->setGeometry(button);
}

void SelectDiskTableRowView::enterEvent(QEnterEvent*) { topLabel_->hide(); }
void SelectDiskTableRowView::leaveEvent(QEvent*) { topLabel_->show(); }
void SelectDiskTableRowView::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void SelectDiskTableRowView::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  // The delegate may take the row down: nothing of the row is used after.
  if (click && delegate_) delegate_->clickedRowView(this);
}
