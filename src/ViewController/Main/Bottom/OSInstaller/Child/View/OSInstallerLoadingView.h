// OSInstallerLoadingView: the waiting view over the macOS choice screen's
// list area while the product list is fetched: a looping animation.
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
  explicit OSInstallerLoadingView(QWidget* parent = nullptr);
  void startAnimation();
  void stopAnimation();
  bool animating() const { return animating_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  vc::kit::AnimationView* loadingAnimationView_;
  bool animating_ = false;
};
