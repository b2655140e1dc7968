// RefreshDiskLoadingViewController: a cover over the whole main window that
// darkens it and plays a looping animation in a white box while the disk
// list is refreshed. startAnimation() and stopAnimation() are the owner's
// to call around putting the cover in place and taking it away.
//
// Threads: main thread only.
#pragma once

#include "Kit/View.h"

namespace vc::kit {
class AnimationView;
}

class RefreshDiskLoadingViewController : public vc::kit::View {
  Q_OBJECT
 public:
  explicit RefreshDiskLoadingViewController(QWidget* parent = nullptr);
  void startAnimation();
  void stopAnimation();
  bool isAnimating() const;

 protected:
  void draw(QPainter& painter) override;
  void resizeEvent(QResizeEvent* event) override;
  // The cover takes the clicks meant for what it covers.
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QRect boxRect() const;
  vc::kit::AnimationView* refreshLoadingAnimationView_;
};
