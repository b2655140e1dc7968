// OSInstallerContainerViewController: the frame of the installer maker in
// the main window's content area, made anew on every click of its button.
// It holds the five steps (macOS choice, USB choice, progress, success,
// failure) for its whole life, shows one at a time and switches on
// "osInstallerJumpVC". Half a second after a return to the macOS choice from
// the progress, success or failure step it posts "diskChanged" and
// "sideBarRemoveMaskView".
//
// Threads: main thread only.
#pragma once

#include <array>

#include "Shared/SharedEnums.h"
#include "Kit/View.h"
#include "Platform/NotificationCenter.h"
#include "ViewController/Main/Bottom/OSInstaller/Container/OSInstallerScreenEnvironment.h"

class OSInstallerStepViewController;
class OSInstallerSelectOSViewController;
class OSInstallerSelectUSBViewController;
class OSInstallerCloningViewController;
class OSInstallerSuccessViewController;
class OSInstallerFailedViewController;

class OSInstallerContainerViewController : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kReturnDelayMs = 500;
  enum class TransitionOptions { none = 0, slideLeft = 0x40, slideRight = 0x80 };

  explicit OSInstallerContainerViewController(const OSInstallerScreenEnvironment& env = {}, QWidget* parent = nullptr);
  ~OSInstallerContainerViewController() override;

  int currentViewControllerIndex() const { return current_; }
  OSInstallerStepViewController* currentStep() const { return children_[size_t(current_)]; }
  OSInstallerSelectOSViewController* selectOSVC() const;
  OSInstallerSelectUSBViewController* selectUSBVC() const;
  OSInstallerCloningViewController* cloningVC() const;
  OSInstallerSuccessViewController* successVC() const;
  OSInstallerFailedViewController* failedVC() const;
  TransitionOptions lastTransition() const { return lastTransition_; }

  void transitionViewController(int fromIndex, int toIndex);
  void jumpViewController(const vc::Notification& notification);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void addChildViewController();

  OSInstallerScreenEnvironment env_;
  std::array<OSInstallerStepViewController*, 5> children_{};
  int current_ = 0;
  TransitionOptions lastTransition_ = TransitionOptions::none;
  vc::ObserverToken jumpObserver_;
};
