/*
 * Keeps an animation inside a fixed square that resizeEvent centres in the view. The animation
 * stays hidden until startAnimation() shows it.
 */
#include "ViewController/Main/Bottom/OSInstaller/Child/View/OSInstallerLoadingView.h"

#include "Shared/AnimationNames.h"
#include "Kit/AnimationView.h"
#include "Kit/Layer.h"

OSInstallerLoadingView::OSInstallerLoadingView(QWidget* parent)
    : vc::kit::View(parent),
      loadingBgView_(new QWidget(this)),
      loadingAnimationView_(new vc::kit::AnimationView(QString::fromLatin1(AnimationName::osLoadingAnimation), loadingBgView_)) {
  layer().setBackgroundColor(Qt::transparent);
  loadingAnimationView_->hide();
}

void OSInstallerLoadingView::resizeEvent(QResizeEvent*) {
  loadingBgView_->setGeometry((width() - kBoxSide) / 2, (height() - kBoxSide) / 2, kBoxSide, kBoxSide);
  loadingAnimationView_->setGeometry(loadingBgView_->rect());
}

void OSInstallerLoadingView::startAnimation() {
  animating_ = true;
  // Fitted again here because a start may come before the first resize event.
  loadingAnimationView_->setGeometry(loadingBgView_->rect());
  loadingAnimationView_->setLoopMode(vc::kit::AnimationView::LoopMode::loop);
  loadingAnimationView_->show();
  // With no animation loaded nothing plays, yet animating() still tells that a start was asked
  // for.
  if (loadingAnimationView_->hasAnimation()) loadingAnimationView_->play();
}

void OSInstallerLoadingView::stopAnimation() {
  animating_ = false;
  loadingAnimationView_->stop();
}
