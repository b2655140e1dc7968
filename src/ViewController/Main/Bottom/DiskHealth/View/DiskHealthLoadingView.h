// DiskHealthLoadingView: the white panel with a looping animation that the
// health screen shows while a disk's SMART data is read. The animation view
// is made once; startAnimation() puts it into its box and plays it in a
// loop, stopAnimation() stops it and leaves it there for the next start.
//
// Threads: main thread only.
#pragma once

#include "Kit/AnimationView.h"
#include "Kit/View.h"

class DiskHealthLoadingView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kBoxSide = 120;

  explicit DiskHealthLoadingView(QWidget* parent = nullptr);

  vc::kit::View* loadingBgView() const { return loadingBgView_; }
  vc::kit::AnimationView* loadingAnimationView() const { return loadingAnimationView_; }

  void startAnimation();
  void stopAnimation();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  vc::kit::View* loadingBgView_;
  vc::kit::AnimationView* loadingAnimationView_;
};
