// OSInstallerLoadingView: the waiting view over the macOS choice screen's
// list area while the product list is fetched: a looping animation that
// fills its box, `loadingBgView`, in the middle of a clear view.
//
// Threads: main thread only.
#pragma once

#include "Kit/View.h"

namespace vc::kit {
class AnimationView;
}

class OSInstallerLoadingView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kBoxSide = 120;

  explicit OSInstallerLoadingView(QWidget* parent = nullptr);
  QWidget* loadingBgView() const { return loadingBgView_; }
  vc::kit::AnimationView* loadingAnimationView() const { return loadingAnimationView_; }
  // The animation joins its box and plays in a loop; stopping stops it.
  void startAnimation();
  void stopAnimation();
  bool animating() const { return animating_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* loadingBgView_;
  vc::kit::AnimationView* loadingAnimationView_;
  bool animating_ = false;
};
