/*
 * Centres a fixed square box in the panel and runs the looping animation inside it once
 * startAnimation() has been called.
 */
#include "ViewController/Main/Bottom/DiskHealth/View/DiskHealthLoadingView.h"

#include "Shared/AnimationNames.h"
#include "Kit/Layer.h"

DiskHealthLoadingView::DiskHealthLoadingView(QWidget* parent) : vc::kit::View(parent) {
  layer().setBackgroundColor(QColor(Qt::white));
  loadingBgView_ = new vc::kit::View(this);
  loadingAnimationView_ = new vc::kit::AnimationView(QString::fromLatin1(AnimationName::osLoadingAnimation));
}

void DiskHealthLoadingView::resizeEvent(QResizeEvent* event) {
  vc::kit::View::resizeEvent(event);
  loadingBgView_->setGeometry((width() - kBoxSide) / 2, (height() - kBoxSide) / 2, kBoxSide, kBoxSide);
  // The animation view has no parent before the first startAnimation(), so until then there is
  // nothing to fit to the box.
  if (loadingAnimationView_->parentWidget() == loadingBgView_) loadingAnimationView_->setGeometry(loadingBgView_->rect());
}

void DiskHealthLoadingView::startAnimation() {
  loadingAnimationView_->setParent(loadingBgView_);
  loadingAnimationView_->setGeometry(loadingBgView_->rect());
  // Changing a widget's parent hides it, so the first start needs this call for the animation to
  // be seen.
  loadingAnimationView_->show();
  loadingAnimationView_->setLoopMode(vc::kit::AnimationView::LoopMode::loop);
  loadingAnimationView_->play();
}

void DiskHealthLoadingView::stopAnimation() { loadingAnimationView_->stop(); }
