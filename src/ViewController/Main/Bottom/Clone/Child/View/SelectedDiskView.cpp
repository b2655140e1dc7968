#include "ViewController/Main/Bottom/Clone/Child/View/SelectedDiskView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Kit/Bundle.h"
#include "Kit/ImageView.h"
#include "Kit/Layer.h"
#include "Tools/ByteFormat.h"
#include "Tools/TextHelper.h"
#include "View/HoverButton.h"
#include "View/StaticTextViews.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"

using namespace AppConstants;

namespace {

// A round grey cross on a clear ground, in three shades.
QImage closeImage(const char* fillHex) {
  QImage image(QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(CloneLook::hex(fillHex));
  p.drawEllipse(QRectF(0, 0, 40, 40));
  p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(13, 13), QPointF(27, 27));
  p.drawLine(QPointF(27, 13), QPointF(13, 27));
  return image;
}

}  // namespace

SelectedDiskView::SelectedDiskView(QWidget* parent)
    : vc::kit::View(parent),
      icon_(new vc::kit::ImageView(this)),
      name_(new CanTruncatedTextView(this)),
      capacity_(new QLabel(this)),
      close_(new HoverButton(closeImage("#B4C4C7"), closeImage("#8FA3A7"), closeImage("#6F8387"), this)) {
  layer().setBackgroundColor(CloneLook::hex(kBackgroundHex));
  layer().setCornerRadius(radius16);
  // The name view's styling.
  name_->setCustomFont(sfProMediumFont(kNameFontSize));
  name_->setCustomTextColor(CloneLook::hex(blackColorHex));
  name_->setCustomAlignment(Qt::AlignHCenter);
  CloneLook::styleText(name_, sfProMediumFont(kNameFontSize), blackColorHex, Qt::AlignHCenter);
  name_->setWordWrapMode(QTextOption::NoWrap);
  CloneLook::styleLabel(capacity_, sfProFont(13), grayColorHex);
  capacity_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  close_->awakeFromNib();
  close_->setFocusPolicy(Qt::NoFocus);
  connect(close_, &HoverButton::clicked, this, [this] { closeButtonClicked(); });
  resize(kWidth, kHeight);
}

const char* SelectedDiskView::iconName(bool isExternal) {
  return isExternal ? "icon_external_disk" : "icon_Internal_disk";
}

QString SelectedDiskView::capacityText(int64_t diskSize, int64_t usedSize, const QString& used) {
  const FormattedBytes total = formatBytes(diskSize);
  const QString totalText = QStringLiteral("%1 %2").arg(total.value, rawValue(total.unit));
  if (usedSize == 0) return totalText;
  const FormattedBytes part = formatBytes(usedSize);
  return QStringLiteral("%1, %2").arg(totalText, QStringLiteral("%1 %2 %3").arg(part.value, rawValue(part.unit), used));
}

void SelectedDiskView::closeButtonClicked() {
  if (delegate_) delegate_->closeButtonClicked(this);
}

void SelectedDiskView::diskEntry(const std::optional<UIDiskEntry>& entry) {
  if (!entry) return;
  icon_->setNamedImage(QString::fromLatin1(iconName(entry->isExternal)), vc::kit::Bundle::main());
  nameText_ = QString::fromStdString(entry->diskName.value_or(std::string()));
  layoutParts();  // the name view takes the card's width before it is measured
  const double needed = TextViewHelper::calculateTextViewHeight({0, 0}, nameText_, sfProMediumFont(kNameFontSize),
                                                                name_->width());
  name_->setTextWithEllipsis(nameText_);
  nameHeight_ = std::min(needed, kMaxNameHeight);
  const QString text = capacityText(entry->diskSize, entry->usedSize, localize("used"));
  capacity_->setText(text);
  capacity_->setToolTip(text);
  layoutParts();
}

void SelectedDiskView::resizeEvent(QResizeEvent*) {
  layoutParts();
  if (!nameText_.isEmpty()) name_->setTextWithEllipsis(nameText_);
}

void SelectedDiskView::layoutParts() {
  const int w = width();
  close_->setGeometry(w - kCloseSide - 14, 14, kCloseSide, kCloseSide);
  icon_->setGeometry((w - kIconSide) / 2, 40, kIconSide, kIconSide);
  const int nameTop = 40 + kIconSide + 14;
  name_->setGeometry(24, nameTop, w - 48, int(std::ceil(nameHeight_)));
  capacity_->setGeometry(24, nameTop + int(std::ceil(nameHeight_)) + 6, w - 48, 20);
}

void SelectedDiskView::mousePressEvent(QMouseEvent* event) { event->accept(); }
void SelectedDiskView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void SelectedDiskView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void SelectedDiskView::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
