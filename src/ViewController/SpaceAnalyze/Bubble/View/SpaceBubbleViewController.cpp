/*
 * Shows a small tooltip window with an item's icon, name and a line of details.
 * setSpaceBubbleVCData() fills it and showAt() places it beside a point and shows it if hidden;
 * the two are independent, so the bubble can follow the pointer without its content being set
 * again.
 */
#include "ViewController/SpaceAnalyze/Bubble/View/SpaceBubbleViewController.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "Shared/AppConstants.h"
#include "ViewController/SpaceAnalyze/Bubble/View/ScrollingTextField.h"
#include "Extension/FontExtension.h"
#include "ViewController/SpaceAnalyze/Result/VC/SpaceAnalyzeTexts.h"
#include "ViewController/SpaceAnalyze/Result/View/SpaceAnalyzeLook.h"

using SpaceAnalyzeLook::hex;

SpaceBubbleViewController::SpaceBubbleViewController(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("SpaceBubbleViewController"));
  // Lets the bubble appear without taking activation from the window in use.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(kWidth, kHeight);
  icon_ = new QLabel(this);
  icon_->setGeometry(kMargin, (kHeight - kIconSide) / 2, kIconSide, kIconSide);
  nameLabel_ = new ScrollingTextField(this);
  nameLabel_->setFont(sfProMediumFont(13));
  nameLabel_->setTextColor(hex(AppConstants::blackColorHex));
  capicityAndNumLabel_ = new ScrollingTextField(this);
  capicityAndNumLabel_->setFont(sfProFont(12));
  capicityAndNumLabel_->setTextColor(hex(AppConstants::grayColorHex));
  // Brings the two marquee copies closer together than the label's default offset of 50.
  for (ScrollingTextField* label : {nameLabel_, capicityAndNumLabel_}) label->setScrollingOffset(10);
  const int x = kMargin + kIconSide + kMargin;
  nameLabel_->setGeometry(x, kMargin, kWidth - x - kTrailing, kLineHeight);
  capicityAndNumLabel_->setGeometry(x, kHeight - kMargin - kLineHeight, kWidth - x - kTrailing, kLineHeight);
}

void SpaceBubbleViewController::setSpaceBubbleVCData(const std::optional<UiItem>& item) {
  // Without an item the previous content stays, and the bubble is not hidden.
  if (!item) return;
  icon_->setPixmap(SpaceAnalyzeLook::iconFor(*item, kIconSide));
  name_ = QString::fromStdString(item->name);
  line_ = SpaceAnalyzeTexts::bubbleLine(*item);
  nameLabel_->setStringValue(name_);
  capicityAndNumLabel_->setStringValue(line_);
}

void SpaceBubbleViewController::showAt(const QPoint& globalPos) {
  QPoint at = globalPos + QPoint(12, 12);
  // If no screen contains the point, the bubble keeps its place to the lower right.
  if (const QScreen* screen = QGuiApplication::screenAt(globalPos)) {
    const QRect area = screen->availableGeometry();
    // With the pointer at x = 1000 the bubble starts at 1012; if it would pass the screen's right
    // edge, it moves to the other side and ends at 988. The vertical check works the same way,
    // independently.
    if (at.x() + kWidth > area.right()) at.setX(globalPos.x() - kWidth - 12);
    if (at.y() + kHeight > area.bottom()) at.setY(globalPos.y() - kHeight - 12);
  }
  move(at);
  if (!isVisible()) show();
}

void SpaceBubbleViewController::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), Qt::white);
  p.setPen(hex("#D9DCE1"));
  // The half-pixel inset centres the one-pixel pen on the outermost pixels, which keeps the
  // antialiased border sharp and inside the widget.
  p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
