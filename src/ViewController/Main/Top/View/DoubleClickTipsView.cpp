/*
 * Builds the tip in code and keeps its looks and layout current. makeNib() creates the bubble with
 * its text and close button and wires the click; awakeFromNib() styles the layer and the text, and
 * draw() applies the text style again. A click on the cross runs through the view to whichever
 * delegate is set at that moment.
 */
#include "ViewController/Main/Top/View/DoubleClickTipsView.h"

#include <QPainter>

#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Kit/Layer.h"

namespace {

// A small cross that darkens under the pointer.
class TipCloseButton : public QAbstractButton {
 public:
  explicit TipCloseButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    // WA_Hover makes Qt repaint the button when the pointer enters or leaves; paintEvent() reads
    // underMouse(), so without it the colour could go stale.
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool hot = underMouse() || isDown();
    const QColor colour = colorWithHex(QString::fromLatin1(hot ? AppConstants::blackColorHex : AppConstants::grayColorHex));
    p.setPen(QPen(QBrush(colour), 1.5, Qt::SolidLine, Qt::RoundCap));
    // Insetting a 16 by 16 button by 4.5 on each side leaves a 7 by 7 cross.
    const QRectF r = QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5);
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
  }
};

}  // namespace

// The children do not exist yet; makeNib() adds them, which is why the methods below test both
// pointers before use.
DoubleClickTipsView::DoubleClickTipsView(QWidget* parent) : vc::kit::View(parent) {
  resize(kWidth, kHeight);
}

vc::kit::NibObjects DoubleClickTipsView::makeNib() {
  auto tip = std::make_unique<DoubleClickTipsView>();
  tip->descTextView_ = new NotScrollTextView(tip.get());
  tip->closeButton_ = new TipCloseButton(tip.get());
  connect(tip->closeButton_, &QAbstractButton::clicked, tip.get(), &DoubleClickTipsView::closeDoubleClickTipsView);
  return vc::kit::NibObjects::of(std::move(tip));
}

void DoubleClickTipsView::awakeFromNib() {
  // A light bubble floating over the page.
  vc::kit::Layer& l = layer();
  l.setBackgroundColor(colorWithHex(QStringLiteral("#EAF4FF")));
  l.setCornerRadius(AppConstants::radius8);
  l.setBorderColor(colorWithHex(QStringLiteral("#B4D7FF")));
  l.setBorderWidth(1);
  setupTextView();
}

void DoubleClickTipsView::closeDoubleClickTipsView() {
  // Without a delegate the click does nothing: the view never hides itself.
  if (delegate) delegate->closeDoubleClickTipsView();
}

void DoubleClickTipsView::draw(QPainter&) {
  // Text set after loading takes the style too.
  setupTextView();
}

void DoubleClickTipsView::setupTextView() {
  if (!descTextView_) return;
  descTextView_->setAlignment(Qt::AlignLeft);
  descTextView_->setWordWrapMode(QTextOption::WordWrap);
  const QFont font = sfProFont(kFontSize);
  // Font and palette are set only when they differ, because draw() comes through here and a
  // needless change could ask for another repaint from within a repaint.
  if (descTextView_->font() != font) descTextView_->setFont(font);
  QPalette p = descTextView_->palette();
  const QColor text = colorWithHex(QString::fromLatin1(AppConstants::blackColorHex), 1.0);
  if (p.color(QPalette::Text) != text) {
    p.setColor(QPalette::Text, text);
    descTextView_->setPalette(p);
  }
}

void DoubleClickTipsView::resizeEvent(QResizeEvent*) {
  if (descTextView_) {
    // At the default 256 by 73 the text gets 256 - 12 - 16 - 16 = 212 by 49 and ends at x 224, 8
    // short of the cross at 232.
    descTextView_->setGeometry(kTextLeft, kTextTop, width() - kTextLeft - kCloseSide - 2 * kCloseMargin,
                               height() - 2 * kTextTop);
  }
  if (closeButton_) closeButton_->setGeometry(width() - kCloseSide - kCloseMargin, kCloseMargin, kCloseSide, kCloseSide);
}
