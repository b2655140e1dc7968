// ScrollingTextField: a one-line label whose text, when wider than the
// label, runs from right to left as a marquee: two copies move together,
// `scrollingOffset` apart, at `scrollingRate` points a second, and both ends
// fade over 5 % of the width. A text that fits stands still and unfaded.
// Setting the text it already shows changes nothing, so a running cycle
// goes on undisturbed; a resize does not switch between still and scrolling.
// Names are drawn as plain text.
//
// Threads: main thread only; time comes from the Kit scheduler.
#pragma once

#include <QWidget>

#include "Kit/Scheduler.h"

class ScrollingTextField : public QWidget {
  Q_OBJECT
 public:
  static constexpr vc::kit::Ms kFrame{33};

  explicit ScrollingTextField(QWidget* parent = nullptr, vc::kit::Scheduler& scheduler = vc::kit::Scheduler::shared());
  ~ScrollingTextField() override;

  void setStringValue(const QString& text);
  QString stringValue() const { return text_; }
  void setTextColor(const QColor& color);

  double scrollingRate() const { return rate_; }
  void setScrollingRate(double pointsPerSecond) { rate_ = pointsPerSecond > 0 ? pointsPerSecond : rate_; }
  double scrollingOffset() const { return offset_; }
  void setScrollingOffset(double points) { offset_ = points; }

  bool isScrolling() const { return timer_ != 0; }
  // The measured width of the text, up to the next whole point.
  double stringWidth() const { return stringWidth_; }
  // How far the text has moved in the current cycle.
  double position() const { return position_; }
  // One cycle's length in seconds: (width + offset) / rate.
  double cycleSeconds() const { return (stringWidth_ + offset_) / rate_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void updateLayerFrames();
  void step();

  vc::kit::Scheduler& scheduler_;
  vc::kit::TimerId timer_ = 0;
  vc::kit::Ms started_{0};
  QString text_;
  QColor color_;
  double rate_ = 20;
  double offset_ = 50;
  double stringWidth_ = 0;
  double position_ = 0;
};
