#include "ViewController/Main/Bottom/Clone/Container/CloneContainerViewController.h"

#include "Shared/NotificationNames.h"
#include "Shared/UserInfoKeys.h"
#include "Kit/Scheduler.h"
#include "ViewController/Main/Bottom/Clone/Child/VC/CloneDiskFailedViewController.h"
#include "ViewController/Main/Bottom/Clone/Child/VC/CloneDiskSuccessViewController.h"
#include "ViewController/Main/Bottom/Clone/Child/VC/CloneDiskViewController.h"
#include "ViewController/Main/Bottom/Clone/Child/VC/CloningDiskViewController.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"

CloneContainerViewController::CloneContainerViewController(const CloneScreenEnvironment& env, QWidget* parent)
    : vc::kit::View(parent), env_(env.resolved()) {
  CloneLook::whiteGround(this);
  resize(940, 720);
  addChildViewController();
  jumpObserver_ = env_.center->addObserver(NotificationName::diskCloneJumpVC,
                                           [this](const vc::Notification& n) { jumpViewController(n); });
}

CloneContainerViewController::~CloneContainerViewController() {
  jumpObserver_.reset();
  if (CloneStepViewController* shown = currentStep()) shown->viewWillDisappear();
}

void CloneContainerViewController::addChildViewController() {
  children_ = {new CloneDiskViewController(env_, this), new CloningDiskViewController(env_, this),
               new CloneDiskSuccessViewController(env_, this), new CloneDiskFailedViewController(env_, this)};
  for (CloneStepViewController* child : children_) {
    child->setGeometry(rect());
    child->hide();
  }
  children_[0]->viewWillAppear();
  children_[0]->show();
}

CloneStepViewController* CloneContainerViewController::currentStep() const { return children_[size_t(current_)]; }
CloneDiskViewController* CloneContainerViewController::cloneDiskVC() const {
  return static_cast<CloneDiskViewController*>(children_[0]);
}
CloningDiskViewController* CloneContainerViewController::cloningDiskVC() const {
  return static_cast<CloningDiskViewController*>(children_[1]);
}
CloneDiskSuccessViewController* CloneContainerViewController::cloneDiskSuccessVC() const {
  return static_cast<CloneDiskSuccessViewController*>(children_[2]);
}
CloneDiskFailedViewController* CloneContainerViewController::cloneDiskFailedVC() const {
  return static_cast<CloneDiskFailedViewController*>(children_[3]);
}

void CloneContainerViewController::resizeEvent(QResizeEvent*) {
  for (CloneStepViewController* child : children_) child->setGeometry(rect());
}

void CloneContainerViewController::jumpViewController(const vc::Notification& notification) {
  const auto* from = notification.get<CloneDiskStepType>(UserInfoKey::fromIndex);
  const auto* to = notification.get<CloneDiskStepType>(UserInfoKey::toIndex);
  if (!from || !to) return;
  transitionViewController(int(*from), int(*to));
  const CloneDiskStepType f = *from, t = *to;
  vc::NotificationCenter* center = env_.center;
  env_.scheduler->after(vc::kit::Ms(kReturnDelayMs), this, [center, f, t] {
    if (t != CloneDiskStepType::cloneDiskVC) return;
    const bool fromEnd = f == CloneDiskStepType::cloneDiskSuccessVC || f == CloneDiskStepType::cloneDiskFailedVC;
    if (fromEnd || f == CloneDiskStepType::cloningDiskVC) {
      center->post(NotificationName::diskChanged);
      center->post(NotificationName::sideBarRemoveMaskView);
    }
    if (fromEnd) center->post(NotificationName::removeSelectedDisk);
  });
}

void CloneContainerViewController::transitionViewController(int fromIndex, int toIndex) {
  if (current_ == toIndex) return;
  const int last = int(children_.size()) - 1;
  if (fromIndex < 0 || toIndex < 0 || fromIndex > last || toIndex > last) return;
  lastTransition_ = toIndex < fromIndex ? TransitionOptions::slideRight : TransitionOptions::slideLeft;
  // The step shown now leaves, whatever the jump names as its origin.
  CloneStepViewController* leaving = children_[size_t(current_)];
  CloneStepViewController* coming = children_[size_t(toIndex)];
  leaving->viewWillDisappear();
  coming->viewWillAppear();
  leaving->hide();
  coming->setGeometry(rect());
  coming->show();
  current_ = toIndex;
}

void CloneContainerViewController::mousePressEvent(QMouseEvent* event) {
  vc::kit::View::mousePressEvent(event);
  env_.center->post(NotificationName::removeSideBarMenu);
}
