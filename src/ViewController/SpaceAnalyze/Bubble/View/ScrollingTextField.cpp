/*
 * Draws one line of text, still when it fits and as a marquee when it is too wide. A new text or
 * font goes to updateLayerFrames(), which measures it, returns it to the start and runs a timer if
 * needed. Each tick lets step() work out the position from elapsed time, and paintEvent() draws
 * from that position.
 */
#include "ViewController/SpaceAnalyze/Bubble/View/ScrollingTextField.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

ScrollingTextField::ScrollingTextField(QWidget* parent, vc::kit::Scheduler& scheduler)
    : QWidget(parent), scheduler_(scheduler), color_(palette().color(QPalette::WindowText)) {}

ScrollingTextField::~ScrollingTextField() { scheduler_.cancel(timer_); }

void ScrollingTextField::setStringValue(const QString& text) {
  if (text == text_) return;
  text_ = text;
  updateLayerFrames();
}

void ScrollingTextField::setTextColor(const QColor& color) {
  color_ = color;
  update();
}

void ScrollingTextField::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) updateLayerFrames();
  QWidget::changeEvent(event);
}

// Decides between still and scrolling text for the current text.
void ScrollingTextField::updateLayerFrames() {
  stringWidth_ = text_.isEmpty() ? 0 : std::ceil(QFontMetricsF(font()).horizontalAdvance(text_));
  scheduler_.cancel(timer_);
  timer_ = 0;
  position_ = 0;
  // The width is compared only here: in a 200 wide label a text of 200 stands still and one of 201
  // scrolls.
  if (stringWidth_ > width()) {
    started_ = scheduler_.now();
    timer_ = scheduler_.every(kFrame, this, [this] { step(); });
  }
  update();
}

// Cycles follow each other without a pause; each starts where the second
// copy began, so the jump back is not seen.
void ScrollingTextField::step() {
  const double distance = stringWidth_ + offset_;
  // Using time instead of a tick count keeps the speed steady when ticks come late. With a width
  // of 300, an offset of 50 and a rate of 20, 20 seconds move the text 400, and the remainder by
  // 350 puts it at 50.
  const double moved = double((scheduler_.now() - started_).count()) / 1000.0 * rate_;
  position_ = distance > 0 ? std::fmod(moved, distance) : 0;
  update();
}

void ScrollingTextField::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  p.setPen(color_);
  const QRectF line(0, 0, std::max<double>(stringWidth_, width()), height());
  if (!isScrolling()) {
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, text_);
    return;
  }
  // The fade multiplies the alpha of what is already painted, so the text is drawn on its own
  // transparent image to leave the widget's background alone.
  QImage strip(size() * devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
  strip.setDevicePixelRatio(devicePixelRatio());
  strip.fill(Qt::transparent);
  {
    // This painter's block ends before the image is drawn onto the widget.
    QPainter s(&strip);
    s.setFont(font());
    s.setPen(color_);
    s.drawText(line.translated(-position_, 0), Qt::AlignLeft | Qt::AlignVCenter, text_);
    s.drawText(line.translated(stringWidth_ + offset_ - position_, 0), Qt::AlignLeft | Qt::AlignVCenter, text_);
    QLinearGradient fade(0, 0, width(), 0);
    fade.setColorAt(0, Qt::transparent);
    fade.setColorAt(0.05, Qt::black);
    fade.setColorAt(0.95, Qt::black);
    fade.setColorAt(1, Qt::transparent);
    // DestinationIn keeps the text's colour and takes only the gradient's alpha, so black means
    // fully visible here.
    s.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    s.fillRect(rect(), fade);
  }
  p.drawImage(0, 0, strip);
}
