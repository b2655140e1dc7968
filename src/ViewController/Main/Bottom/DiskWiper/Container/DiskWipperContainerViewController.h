// DiskWipperContainerViewController: the disk wiper in the main window's
// content area, made when the function entrance asks for "diskWiper". It
// holds the five steps for its whole life, shows the first, and switches on
// "diskWiperJumpVC" (a jump to the step shown, past the last step, or
// without two step values is ignored); a step back slides right, a step
// forward left. A click on its background closes the sidebar's menu.
//
// Threads: main thread only.
#pragma once

#include <array>

#include "Shared/SharedEnums.h"
#include "Kit/View.h"
#include "Platform/NotificationCenter.h"
#include "ViewController/Main/Bottom/Clone/Container/CloneScreenEnvironment.h"

class CloneStepViewController;

class DiskWipperContainerViewController : public vc::kit::View {
  Q_OBJECT
 public:
  enum class TransitionOptions { none = 0, slideLeft = 0x40, slideRight = 0x80 };

  explicit DiskWipperContainerViewController(const CloneScreenEnvironment& env = {}, QWidget* parent = nullptr);
  ~DiskWipperContainerViewController() override;

  int currentViewControllerIndex() const { return current_; }
  CloneStepViewController* child(DiskWiperStepType step) const { return children_[size_t(step)]; }
  TransitionOptions lastTransition() const { return lastTransition_; }

  void transitionViewController(int fromIndex, int toIndex);
  void jumpViewController(const vc::Notification& notification);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  CloneScreenEnvironment env_;
  std::array<CloneStepViewController*, 5> children_{};
  int current_ = 0;
  TransitionOptions lastTransition_ = TransitionOptions::none;
  vc::ObserverToken jumpObserver_;
};
