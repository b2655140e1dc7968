// CloneContainerViewController: the frame of the clone feature in the main
// window's content area, made anew on every click of the clone button. It
// holds the four steps (set-up, progress, success, failure) for its whole
// life, shows one at a time and switches on "diskCloneJumpVC". Half a
// second after a return to the set-up step it posts "diskChanged" and
// "sideBarRemoveMaskView", and, coming from the success or failure step,
// "removeSelectedDisk", which clears the picks.
//
// Threads: main thread only.
#pragma once

#include <QPointer>

#include <array>

#include "Shared/SharedEnums.h"
#include "Kit/View.h"
#include "Platform/NotificationCenter.h"
#include "ViewController/Main/Bottom/Clone/Container/CloneScreenEnvironment.h"

class CloneStepViewController;
class CloneDiskViewController;
class CloningDiskViewController;
class CloneDiskSuccessViewController;
class CloneDiskFailedViewController;

class CloneContainerViewController : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kReturnDelayMs = 500;
  // How the last switch moved: forward slides left, back slides right.
  enum class TransitionOptions { none = 0, slideLeft = 0x40, slideRight = 0x80 };

  explicit CloneContainerViewController(const CloneScreenEnvironment& env = {}, QWidget* parent = nullptr);
  ~CloneContainerViewController() override;

  int currentViewControllerIndex() const { return current_; }
  CloneStepViewController* currentStep() const;
  CloneDiskViewController* cloneDiskVC() const;
  CloningDiskViewController* cloningDiskVC() const;
  CloneDiskSuccessViewController* cloneDiskSuccessVC() const;
  CloneDiskFailedViewController* cloneDiskFailedVC() const;
  TransitionOptions lastTransition() const { return lastTransition_; }

  void transitionViewController(int fromIndex, int toIndex);
  void jumpViewController(const vc::Notification& notification);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void addChildViewController();

  CloneScreenEnvironment env_;
  std::array<CloneStepViewController*, 4> children_{};
  int current_ = 0;
  TransitionOptions lastTransition_ = TransitionOptions::none;
  vc::ObserverToken jumpObserver_;
};
