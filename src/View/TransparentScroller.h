// TransparentScroller: an overlay scroller without a track that shows when
// its value is set or the pointer comes onto it, and fades out afterwards:
//
//   value set        fades in (0.25 s); the pending fade-out is replaced by
//                    one 1.5 s later
//   pointer enters   fades in (0.1 s); the pending fade-out is cancelled
//   pointer moves    fully shown at once
//   pointer leaves   fades out (0.3 s) at once; a pending fade-out still runs
//   showScroller()   shown or hidden at once
//
// It starts fully shown. Fades and delays run on the Kit's scheduler. Its
// knob is the platform's, drawn twice over (so a little darker than a plain
// scroller's).
//
// Threads: main thread only.
#pragma once

#include <memory>

#include "Kit/Animation.h"
#include "Kit/Scroller.h"

class TransparentScroller : public vc::kit::Scroller {
  Q_OBJECT
 public:
  static constexpr double kWidth = 12;
  static constexpr vc::kit::Ms kFadeOutDelay{1500};
  static constexpr vc::kit::Ms kFadeOutDuration{300};
  static constexpr vc::kit::Ms kEnterDuration{100};
  static constexpr vc::kit::Ms kValueDuration{250};  // the platform's default
  static constexpr const char* kFadeOutSelector = "fadeOutAnimation";

  explicit TransparentScroller(Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);

  double scrollerWidth() const override { return kWidth; }
  static bool isCompatibleWithOverlayScrollers() { return true; }

  // How opaque it is now (0 to 1).
  double alphaValue() const { return alpha_; }
  void showScroller(bool show);
  void fadeOutAnimation();

  void setFloatValue(double value) override;

 protected:
  void drawKnobSlot(QPainter& painter, const QRectF& slot, bool highlight) override;
  void paintEvent(QPaintEvent* event) override;
  void sliderChange(SliderChange change) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void valueWasSet();
  void animateAlpha(double to, vc::kit::Ms duration);
  void setAlpha(double alpha);

  double alpha_ = 1;
  std::unique_ptr<vc::kit::Animation> fade_;
};
