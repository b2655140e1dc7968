// Fat2ExFatConvertViewController: the conversion step. It takes the volume
// the entrance page sends ("diskEntranceSendParamToFat2ExFatVC"), marks the
// application busy, holds off system sleep, covers the sidebar, and on a
// worker pauses the device monitor and creates and starts the conversion
// task (type 2) with the volume's device path. It shows the task's progress
// (bar, percentage, step text) under an animated picture; Abort asks first,
// then stops the task and covers itself with the stop overlay until the end.
//
// The first final report hands over: 100 to the success step; the codes of
// a conversion that is done all the same (not mounted again, partition type
// not changed) to the success step too, with the code as its note; any
// other negative value, or a refused volume, to the failure step. The
// volume, the code or the note follow 0.5 s after the step change.
//
// Threads: main thread; the task's reports arrive on its thread, which
// rescans the disks before the hand-over is queued through the gate.
#pragma once

#include <QPointer>

#include <cstdint>
#include <memory>

#include "Kit/MainThreadGate.h"
#include "ViewController/Alert/AlertViewController.h"
#include "LogicalLayer/UIDiskEntry.h"
#include "ViewController/Main/Bottom/Fat2ExFat/Fat2ExFatStepViewController.h"

class AlertViewController;
class CustomProgressView;
class HighLightButton;
class QCheckBox;
class TaskStopAnimationView;
namespace vc::kit {
class AnimationView;
}

class Fat2ExFatConvertViewController : public Fat2ExFatStepViewController {
  Q_OBJECT
 public:
  static constexpr char kTaskingName[] = "Fat2ExFat";

  explicit Fat2ExFatConvertViewController(QWidget* parent = nullptr);
  ~Fat2ExFatConvertViewController() override;

  const UIVolumeEntry& volumeEntry() const { return volumeEntry_; }
  uint64_t taskId() const { return taskId_; }
  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* subTitleLabel() const { return subTitleLabel_; }
  QLabel* progress1Label() const { return progress1Label_; }
  QLabel* progress2Label() const { return progress2Label_; }
  QLabel* messageLabel() const { return messageLabel_; }
  QLabel* precentLabel() const { return precentLabel_; }
  CustomProgressView* progressView() const { return progressView_; }
  QCheckBox* shutDownButton() const { return shutDownButton_; }
  HighLightButton* abortButton() const { return abortButton_; }
  TaskStopAnimationView* taskStopAnimationView() const { return taskStopAnimationView_; }
  vc::kit::AnimationView* animationView() const { return animation_; }
  AlertViewController* abortAlert() const { return alert_; }

  void diskEntranceSendParamToFat2ExFatVC(const vc::Notification& notification);
  void shutDownButtonClicked();
  void abortButtonClicked();
  // The display of one report (main thread): value 0 to 100 and step code.
  void showProgress(int64_t value, uint32_t code);
  // The title and subtitle of a volume.
  void setupTitleLabel(const UIVolumeEntry& volume);
  // Whether a task's final value is a conversion done all the same.
  static bool isDoneWithNote(int64_t value);
  // The stop overlay over Abort, from a confirmed Abort to the task's end.
  void startTaskStopAnimation();
  void stopTaskStopAnimation();

 protected:
  void viewWillAppear() override;
  void changeTextDisplay() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Run;
  void layoutParts();
  void creatFat2ExFatTask();
  // Results of run `run`; those of a run that is no longer the screen's are dropped.
  void taskStarted(const std::shared_ptr<Run>& run, uint64_t taskId, int64_t refusedCode);
  void ended(const std::shared_ptr<Run>& run, uint64_t taskId, int64_t value);
  void successHandOver(int64_t note);
  void failureHandOver(int64_t value);
  void startAnimation();
  void stopAnimation();

  UIVolumeEntry volumeEntry_;
  uint64_t taskId_ = 0;
  std::shared_ptr<Run> run_;  // the conversion under way, from Yes to its end step
  QLabel* titleLabel_;
  QLabel* subTitleLabel_;
  QLabel* progress1Label_;
  QLabel* progressArrow_;
  QLabel* progress2Label_;
  QWidget* animationBgView_;
  vc::kit::AnimationView* animation_ = nullptr;
  QLabel* messageLabel_;
  QLabel* precentLabel_;
  CustomProgressView* progressView_;
  QCheckBox* shutDownButton_;
  HighLightButton* abortButton_;
  TaskStopAnimationView* taskStopAnimationView_;
  QPointer<AlertViewController> alert_;
  std::shared_ptr<vc::kit::MainThreadGate<Fat2ExFatConvertViewController>> gate_;
};
