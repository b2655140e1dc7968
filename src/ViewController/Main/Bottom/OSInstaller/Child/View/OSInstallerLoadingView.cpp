#include "ViewController/Main/Bottom/OSInstaller/Child/View/OSInstallerLoadingView.h"

#include "Shared/AnimationNames.h"
#include "Kit/AnimationView.h"
#include "Kit/Layer.h"

namespace {
constexpr int kSide = 120;
}

OSInstallerLoadingView::OSInstallerLoadingView(QWidget* parent)
    : vc::kit::View(parent),
      loadingAnimationView_(new vc::kit::AnimationView(QString::fromLatin1(AnimationName::osLoadingAnimation), this)) {
  layer().setBackgroundColor(Qt::white);
  loadingAnimationView_->setLoopMode(vc::kit::AnimationView::LoopMode::loop);
}

void OSInstallerLoadingView::resizeEvent(QResizeEvent*) {
  loadingAnimationView_->setGeometry((width() - kSide) / 2, (height() - kSide) / 2, kSide, kSide);
}

void OSInstallerLoadingView::startAnimation() {
  animating_ = true;
  if (loadingAnimationView_->hasAnimation()) loadingAnimationView_->play();
}

void OSInstallerLoadingView::stopAnimation() {
  animating_ = false;
  loadingAnimationView_->stop();
}
