// CloningDiskViewController: the second step of the clone feature. It takes
// the task that the set-up screen prepared ("cloneDiskVCSendParamToCloningVC"),
// adds the copy mode (parameter 3, disk clone only), starts it and shows
// which disk is cloned to which, an animation, the step text, the
// percentage and a bar. The first report of 100 switches to the success
// step, the first negative one to the failure step, each followed 0.5 s
// later by "diskCloneSuccessed" or "diskCloneFailed"; every later report is
// dropped. While it runs the user can abort (after a confirmation; an
// overlay then covers Abort until the task ends) and can tick "Shut down
// your Mac when the operation is complete".
//
// The sidebar is covered ("sideBarAddMaskView") and "isTasking" set for
// the whole run; the success or failure step clears them.
//
// Threads: views on the main thread only. The progress callback runs on the
// task's thread (a disk clone) or on pool threads (a system clone): it
// rescans the disks there and hands every display change to the main
// thread, in order.
#pragma once

#include <QPointer>

#include <atomic>
#include <memory>
#include <optional>

#include "Shared/SharedEnums.h"
#include "LogicalLayer/UIDiskEntry.h"
#include "ViewController/Alert/AlertViewController.h"
#include "ViewController/Main/Bottom/Clone/Child/VC/CloneStepViewController.h"

class CustomProgressView;
class HighLightButton;
class QCheckBox;
class QLabel;
class TaskStopAnimationView;
namespace vc::kit {
class AnimationView;
class ImageView;
}

class CloningDiskViewController : public CloneStepViewController {
  Q_OBJECT
 public:
  static constexpr int kEndDelayMs = 500;

  explicit CloningDiskViewController(const CloneScreenEnvironment& env = {}, QWidget* parent = nullptr);
  ~CloningDiskViewController() override;

  uint64_t taskId() const { return taskId_; }
  CloneDiskType cloneDiskType() const { return cloneDiskType_; }
  const std::optional<UIDiskEntry>& sourceDiskEntry() const { return sourceDiskEntry_; }
  const std::optional<UIDiskEntry>& targetDiskEntry() const { return targetDiskEntry_; }
  QString stepDetailMessage() const { return stepDetailMessage_; }
  QString cloningAnimationName() const { return cloningAnimationName_; }

  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* subTitleLabel() const { return subTitleLabel_; }
  QLabel* messageLabel() const { return messageLabel_; }
  QLabel* precentLabel() const { return precentLabel_; }
  CustomProgressView* progressView() const { return progressView_; }
  QWidget* tipsBgView() const { return tipsBgView_; }
  QLabel* tipsLabel() const { return tipsLabel_; }
  QCheckBox* shutDownButton() const { return shutDownButton_; }
  HighLightButton* abortButton() const { return abortButton_; }
  TaskStopAnimationView* taskStopAnimationView() const { return taskStopAnimationView_; }
  vc::kit::AnimationView* animationView() const { return animation_; }
  AlertViewController* alertSheet() const { return alert_; }

  void viewWillAppear() override;
  void changeTextDisplay();
  void isShowTipsView(bool show);
  void startTaskStopAnimation();
  void stopTaskStopAnimation();
  void cloneDiskVCSendParamToCloningVC(const vc::Notification& notification);
  void startCloningAnimation();
  void stopCloningAnimation();
  void startClone(CloneDiskType type);
  void shutDownButtonClicked();
  void abortButtonClicked();
  void showAlert();

  // The display of one report (main thread).
  void showProgress(int64_t value, uint32_t code, CloneDiskType type);
  // "Name (500 GB)": a disk as the subtitle names it.
  static QString diskText(const UIDiskEntry& disk);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutParts();
  void successEnd(CloneDiskType type);
  void failureEnd(int64_t value, CloneDiskType type);
  QString firstStepText(CloneDiskType type) const;

  QString stepDetailMessage_;
  QString cloningAnimationName_;
  TaskStopAnimationView* taskStopAnimationView_;
  uint64_t taskId_ = 0;
  std::optional<UIDiskEntry> sourceDiskEntry_;
  std::optional<UIDiskEntry> targetDiskEntry_;
  CloneDiskType cloneDiskType_ = CloneDiskType::disk;
  QLabel* titleLabel_;
  QLabel* subTitleLabel_;
  QLabel* progress1Label_;
  QLabel* progress2Label_;
  QLabel* progress3Label_;
  QLabel* progressArrow1_;
  QLabel* progressArrow2_;
  QWidget* animationBgView_;
  vc::kit::AnimationView* animation_ = nullptr;
  QLabel* messageLabel_;
  QLabel* precentLabel_;
  CustomProgressView* progressView_;
  QWidget* tipsBgView_;
  vc::kit::ImageView* infoImageView_;
  QLabel* tipsLabel_;
  QCheckBox* shutDownButton_;
  HighLightButton* abortButton_;
  QPointer<AlertViewController> alert_;
};
