// OSInstallerCloningViewController: the third step of the installer maker,
// where the installer is written. It takes the task from the USB step
// ("osInstallerSelectUSBSendTaskIdToCloningVC"), starts it 0.2 s later and
// shows the step text, the percentage and a bar for every report. The first
// report of 100 goes to the success step, the first negative one to the
// failure step (with the cancel's code when the user cancelled); later ones
// only move the bar; a task that does not start ends on the failure step
// at once. Cancel asks the task to stop, with no question.
//
// While it runs the sidebar is covered, "isTasking" is set, the device
// monitor is paused and sleep is held off; the end gives sleep and the
// monitor back, and the success or failure step clears "isTasking".
//
// Threads: views on the main thread. The start, the stop and the progress
// reports run on workers; every display change comes back through the
// step's gate.
#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "LogicalLayer/UIDiskEntry.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerStepViewController.h"

class BorderButton;
class CustomProgressView;
class MacOsProductEntry;
class QCheckBox;
class TaskStopAnimationView;
namespace vc::kit {
class AnimationView;
}

class OSInstallerCloningViewController : public OSInstallerStepViewController {
  Q_OBJECT
 public:
  static constexpr int kStartDelayMs = 200;

  explicit OSInstallerCloningViewController(const OSInstallerScreenEnvironment& env = {}, QWidget* parent = nullptr);
  ~OSInstallerCloningViewController() override;

  uint64_t taskId() const { return taskId_; }
  bool curBurnIsOnLine() const { return curBurnIsOnLine_; }
  const UIDiskEntry& curDiskEntry() const { return curDiskEntry_; }
  bool userClickedCancelButton() const { return userClickedCancelButton_; }
  QLabel* messageLabel() const { return messageLabel_; }
  QLabel* precentLabel() const { return precentLabel_; }
  CustomProgressView* progressView() const { return progressView_; }
  QCheckBox* shutDownButton() const { return shutDownButton_; }
  BorderButton* cancelButton() const { return cancelButton_; }
  TaskStopAnimationView* taskStopAnimationView() const { return taskStopAnimationView_; }

  void viewWillAppear() override;
  void changeTextDisplay();
  void osInstallerSelectUSBSendTaskIdToCloningVC(const vc::Notification& notification);
  void startOSTask();
  void cancelButtonClicked();
  void shutDownButtonClicked();
  // One report's display (main thread).
  void showProgress(int64_t value, uint32_t code);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutParts();
  void startAnimation();
  void stopAnimation();
  void startTaskStopAnimation();
  void stopTaskStopAnimation();
  void successEnd();
  void failureEnd(int64_t value);
  void sendResult(bool success, const std::string& error);

  std::shared_ptr<const MacOsProductEntry> curOsEntry_;
  QString curPkgPath_;
  bool curBurnIsOnLine_ = true;
  UIDiskEntry curDiskEntry_;
  double startBurnTimeStamp_;
  bool userClickedCancelButton_ = false;
  uint64_t taskId_ = 0;
  QString osName_;
  TaskStopAnimationView* taskStopAnimationView_;
  QWidget* animationBgView_;
  vc::kit::AnimationView* animation_ = nullptr;
  QLabel* messageLabel_;
  QLabel* precentLabel_;
  CustomProgressView* progressView_;
  QCheckBox* shutDownButton_;
  BorderButton* cancelButton_;
};
