// DiskWiperWipingViewController: the wiper's third step. It takes the target
// and the method from "diskWiperSendChoice" and runs the wipe (task type
// 16): the animation, the bar, the percentage with one decimal and the pass
// being written. The task's one final report ends the step: 100 posts the
// jump to the success step, "diskWiperSuccessed" and "sideBarRemoveMaskView"
// and, when the check box is ticked, opens the shut-down countdown; a
// failure (a refused target, an error, or a confirmed abort, which stops
// the task) posts the jump to the failure step, "diskWiperFailed" and
// "sideBarRemoveMaskView". "isTasking" is set for the run.
//
// Threads: views on the main thread only. The task's reports arrive on its
// thread: the disks are read again there, and every display change goes to
// the main thread through the screen's gate.
#pragma once

#include <QPointer>

#include <memory>

#include "Kit/MainThreadGate.h"
#include "ViewController/Alert/AlertViewController.h"
#include "ViewController/Main/Bottom/Clone/Child/VC/CloneStepViewController.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/Model/WipeChoice.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/VC/DiskWiperStepHeader.h"

class CustomProgressView;
class HighLightButton;
class QCheckBox;
class QLabel;
class TaskStopAnimationView;
namespace vc::kit {
class AnimationView;
}

class DiskWiperWipingViewController : public CloneStepViewController {
  Q_OBJECT
 public:
  explicit DiskWiperWipingViewController(const CloneScreenEnvironment& env = {}, QWidget* parent = nullptr);
  ~DiskWiperWipingViewController() override;

  uint64_t taskId() const { return taskId_; }
  const WipeChoice& choice() const { return choice_; }
  bool running() const { return running_; }
  QLabel* messageLabel() const { return messageLabel_; }
  QLabel* precentLabel() const { return precentLabel_; }
  CustomProgressView* progressView() const { return progressView_; }
  QCheckBox* shutDownButton() const { return shutDownButton_; }
  HighLightButton* abortButton() const { return abortButton_; }
  AlertViewController* alertSheet() const { return alert_; }
  vc::kit::AnimationView* animationView() const { return animation_; }

  void viewWillAppear() override;
  // The texts of a run of `choice`, without starting it.
  void showChoice(const WipeChoice& choice);
  void startWipe(const WipeChoice& choice);
  void showProgress(int64_t value, uint32_t pass);
  void abortButtonClicked();
  void showAlert();
  // The end of the run, on the main thread: 100 or a negative code.
  void finish(int64_t value, uint32_t pass);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void startWipingAnimation();
  QString passText(uint32_t pass) const;

  std::shared_ptr<vc::kit::MainThreadGate<DiskWiperWipingViewController>> gate_;
  DiskWiperStepHeader header_;
  WipeChoice choice_;
  uint64_t taskId_ = 0;
  int passes_ = 0;
  bool running_ = false;
  QWidget* animationBgView_;
  vc::kit::AnimationView* animation_ = nullptr;
  QLabel* messageLabel_;
  QLabel* precentLabel_;
  CustomProgressView* progressView_;
  QCheckBox* shutDownButton_;
  HighLightButton* abortButton_;
  TaskStopAnimationView* taskStopAnimationView_;
  QPointer<AlertViewController> alert_;
};
