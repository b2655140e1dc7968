/*
 * Builds the five step views once, stacks them in the same rectangle and keeps one of them
 * visible. A jump notification reaches jumpViewController, which reads the two step values, lets
 * transitionViewController swap the views and schedules the delayed follow-up posts. The index
 * current_ ties it together: it names the visible entry of children_ and changes only after a swap
 * is done. Steps are told that they appear or disappear by explicit calls made here, so a new way
 * of switching has to make them too.
 */
#include "ViewController/Main/Bottom/OSInstaller/Container/OSInstallerContainerViewController.h"

#include "Shared/NotificationNames.h"
#include "Shared/UserInfoKeys.h"
#include "Kit/Scheduler.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerCloningViewController.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerFailedViewController.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerSelectOSViewController.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerSelectUSBViewController.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerSuccessViewController.h"

OSInstallerContainerViewController::OSInstallerContainerViewController(const OSInstallerScreenEnvironment& env,
                                                                       QWidget* parent)
    : vc::kit::View(parent), env_(env.resolved()) {
  CloneLook::whiteGround(this);
  resize(940, 720);
  addChildViewController();
  // Registered last, because a jump indexes children_, which addChildViewController has just
  // filled.
  jumpObserver_ = env_.center->addObserver(NotificationName::osInstallerJumpVC,
                                           [this](const vc::Notification& n) { jumpViewController(n); });
}

OSInstallerContainerViewController::~OSInstallerContainerViewController() {
  // The observer goes first, so no jump can switch steps while the current one is told to leave.
  // The step views still exist here: as child widgets they are deleted later, by the base class
  // destructor.
  jumpObserver_.reset();
  currentStep()->viewWillDisappear();
}

void OSInstallerContainerViewController::addChildViewController() {
  // The order is fixed twice over: jumpViewController uses the OSInstallerStepType value as an
  // index into this array, and the typed getters below cast fixed positions without a check.
  children_ = {new OSInstallerSelectOSViewController(env_, this), new OSInstallerSelectUSBViewController(env_, this),
               new OSInstallerCloningViewController(env_, this), new OSInstallerSuccessViewController(env_, this),
               new OSInstallerFailedViewController(env_, this)};
  for (OSInstallerStepViewController* child : children_) {
    child->setGeometry(rect());
    child->hide();
  }
  // Matches the initial current_ of 0; the other steps get viewWillAppear only when a jump brings
  // them in.
  children_[0]->viewWillAppear();
  children_[0]->show();
}

OSInstallerSelectOSViewController* OSInstallerContainerViewController::selectOSVC() const {
  return static_cast<OSInstallerSelectOSViewController*>(children_[0]);
}
OSInstallerSelectUSBViewController* OSInstallerContainerViewController::selectUSBVC() const {
  return static_cast<OSInstallerSelectUSBViewController*>(children_[1]);
}
OSInstallerCloningViewController* OSInstallerContainerViewController::cloningVC() const {
  return static_cast<OSInstallerCloningViewController*>(children_[2]);
}
OSInstallerSuccessViewController* OSInstallerContainerViewController::successVC() const {
  return static_cast<OSInstallerSuccessViewController*>(children_[3]);
}
OSInstallerFailedViewController* OSInstallerContainerViewController::failedVC() const {
  return static_cast<OSInstallerFailedViewController*>(children_[4]);
}

void OSInstallerContainerViewController::resizeEvent(QResizeEvent*) {
  for (OSInstallerStepViewController* child : children_) child->setGeometry(rect());
}

void OSInstallerContainerViewController::jumpViewController(const vc::Notification& notification) {
  const auto* from = notification.get<OSInstallerStepType>(UserInfoKey::fromIndex);
  const auto* to = notification.get<OSInstallerStepType>(UserInfoKey::toIndex);
  // A notification that lacks either step value is dropped whole, including the delayed posts.
  if (!from || !to) return;
  transitionViewController(int(*from), int(*to));
  const OSInstallerStepType f = *from, t = *to;
  vc::NotificationCenter* center = env_.center;
  // The closure works on copies of the two step values, so a later jump does not alter its
  // decision. Success to macOS choice posts both notifications after the delay; USB choice to
  // macOS choice posts none.
  env_.scheduler->after(vc::kit::Ms(kReturnDelayMs), this, [center, f, t] {
    if (t != OSInstallerStepType::osInstallerSelectOSVC) return;
    if (f == OSInstallerStepType::osInstallerCloningVC || f == OSInstallerStepType::osInstallerSuccessVC ||
        f == OSInstallerStepType::osInstallerFailedVC) {
      center->post(NotificationName::diskChanged);
      center->post(NotificationName::sideBarRemoveMaskView);
    }
  });
}

void OSInstallerContainerViewController::transitionViewController(int fromIndex, int toIndex) {
  // A jump to the step already shown changes nothing, lastTransition_ included.
  if (current_ == toIndex) return;
  const int last = int(children_.size()) - 1;
  if (fromIndex < 0 || toIndex < 0 || fromIndex > last || toIndex > last) return;
  // Only recorded, as the swap below is immediate. From 3 to 0 gives slideRight, from 0 to 1
  // slideLeft.
  lastTransition_ = toIndex < fromIndex ? TransitionOptions::slideRight : TransitionOptions::slideLeft;
  // The step shown now leaves, whatever the jump names as its origin.
  OSInstallerStepViewController* leaving = children_[size_t(current_)];
  OSInstallerStepViewController* coming = children_[size_t(toIndex)];
  // Both steps are notified before either view changes and while current_ still names the leaving
  // one, so currentStep() called from these hooks returns the leaving step.
  leaving->viewWillDisappear();
  coming->viewWillAppear();
  leaving->hide();
  coming->setGeometry(rect());
  coming->show();
  current_ = toIndex;
}

void OSInstallerContainerViewController::mousePressEvent(QMouseEvent* event) {
  vc::kit::View::mousePressEvent(event);
  env_.center->post(NotificationName::removeSideBarMenu);
}
