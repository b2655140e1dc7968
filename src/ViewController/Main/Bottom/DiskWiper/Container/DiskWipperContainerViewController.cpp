#include "ViewController/Main/Bottom/DiskWiper/Container/DiskWipperContainerViewController.h"

#include "Shared/NotificationNames.h"
#include "Shared/StepJump.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/VC/DiskWiperResultViewController.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/VC/DiskWiperSelectDiskViewController.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/VC/DiskWiperSelectWipeMethodViewController.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/VC/DiskWiperWipingViewController.h"

DiskWipperContainerViewController::DiskWipperContainerViewController(const CloneScreenEnvironment& env,
                                                                     QWidget* parent)
    : vc::kit::View(parent), env_(env.resolved()) {
  CloneLook::whiteGround(this);
  resize(940, 720);
  children_ = {new DiskWiperSelectDiskViewController(env_, this), new DiskWiperSelectWipeMethodViewController(env_, this),
               new DiskWiperWipingViewController(env_, this), new DiskWiperSuccessViewController(env_, this),
               new DiskWiperFailedViewController(env_, this)};
  for (CloneStepViewController* c : children_) {
    c->setGeometry(rect());
    c->hide();
  }
  children_[0]->viewWillAppear();
  children_[0]->show();
  jumpObserver_ = env_.center->addObserver(NotificationName::diskWiperJumpVC,
                                           [this](const vc::Notification& n) { jumpViewController(n); });
}

DiskWipperContainerViewController::~DiskWipperContainerViewController() {
  jumpObserver_.reset();
  children_[size_t(current_)]->viewWillDisappear();
}

void DiskWipperContainerViewController::resizeEvent(QResizeEvent*) {
  for (CloneStepViewController* c : children_) c->setGeometry(rect());
}

void DiskWipperContainerViewController::jumpViewController(const vc::Notification& notification) {
  const auto jump = readStepJump<DiskWiperStepType>(notification);
  if (jump) transitionViewController(int(jump->first), int(jump->second));
}

void DiskWipperContainerViewController::transitionViewController(int fromIndex, int toIndex) {
  if (current_ == toIndex) return;
  const int last = int(children_.size()) - 1;
  if (fromIndex < 0 || toIndex < 0 || fromIndex > last || toIndex > last) return;
  lastTransition_ = toIndex < fromIndex ? TransitionOptions::slideRight : TransitionOptions::slideLeft;
  CloneStepViewController* leaving = children_[size_t(current_)];
  CloneStepViewController* coming = children_[size_t(toIndex)];
  leaving->viewWillDisappear();
  coming->viewWillAppear();
  leaving->hide();
  coming->setGeometry(rect());
  coming->show();
  current_ = toIndex;
}

void DiskWipperContainerViewController::mousePressEvent(QMouseEvent* event) {
  vc::kit::View::mousePressEvent(event);
  env_.center->post(NotificationName::removeSideBarMenu);
}
