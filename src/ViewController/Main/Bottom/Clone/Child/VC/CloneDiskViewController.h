// CloneDiskViewController: the first step of the clone feature. The user
// fills the source tile (left) and the destination tile (right) through the
// disk picker, chooses smart or sector-by-sector copying for a disk clone,
// and starts. The kind of clone follows the source alone: a source holding
// the running macOS makes a system clone (task type 0, parameters 5 and 6),
// any other source a disk clone (type 1, parameters 1 and 2).
//
// Every pick is checked at once by the task module: a source pick creates
// the clone task (its id kept in "cloneModuleTaskId") and hands it the
// source; a destination pick hands the same task the destination. A refused
// pick stays on screen with the reason in red under its card, and Start
// stays disabled. The destination tile is covered (PreventClickView) until
// a source has been accepted. Start asks "Warning" / "All data on [name
// (size)] will be permanently erased..." first; nothing starts before
// "Yes". Then the device monitor is paused and the task id, the disks, the
// kind and the copy mode go to the cloning step.
//
// Layout and texts live in CloneDiskViewController.cpp, the disk choice,
// checks and start in CloneDiskViewControllerChoice.cpp.
//
// Threads: main thread only; "diskChanged" hops to the main thread.
#pragma once

#include <QPointer>

#include <optional>

#include "Shared/SharedEnums.h"
#include "LogicalLayer/UIDiskEntry.h"
#include "ViewController/Alert/AlertViewController.h"
#include "ViewController/Main/Bottom/Clone/Child/VC/CloneStepViewController.h"
#include "ViewController/Main/Bottom/Clone/Child/View/SelectedDiskView.h"
#include "ViewController/Main/Bottom/Clone/SelectDisk/VC/SelectDiskViewController.h"

class BorderButton;
class DiskNotEnoughView;
class HighLightButton;
class OSCloneTipsView;
class PreventClickView;
class QLabel;
class QRadioButton;
class SelectDiskHoverView;

class CloneDiskViewController : public CloneStepViewController, public SelectedDiskViewDelegate {
  Q_OBJECT
 public:
  static constexpr int kMargin = 40;
  static constexpr int kContainerTop = 168;
  static constexpr int kWarningGap = 6;
  static constexpr int kHintHeight = 50;
  static constexpr double kWarningLineHeight = 18;
  static constexpr int kWarningFontSize = 12;
  static constexpr int kModeFontSize = 13;
  static constexpr int kModeTop = 470;  // below the tiles and their hint
  static constexpr int kBottomFromEnd = 96;
  static constexpr int kOneButtonWidth = 140;
  static constexpr int kTwoButtonWidth = 120;
  static constexpr int kButtonHeight = 32;
  static constexpr int kButtonGapFromCentre = 8;

  explicit CloneDiskViewController(const CloneScreenEnvironment& env = {}, QWidget* parent = nullptr);
  ~CloneDiskViewController() override;

  // --- state ----------------------------------------------------------------
  CloneDiskType cloneDiskType() const { return cloneDiskType_; }
  const std::optional<UIDiskEntry>& leftDiskEntry() const { return leftDiskEntry_; }
  const std::optional<UIDiskEntry>& rightDiskEntry() const { return rightDiskEntry_; }
  QString sourceDiskIdentifier() const { return sourceDiskIdentifier_; }
  QString destinationDiskIdentifier() const { return destinationDiskIdentifier_; }
  bool sourcesEnable() const { return sourcesEnable_; }
  bool destinationEnable() const { return destinationEnable_; }
  QString alertOKStr() const { return alertOKStr_; }
  QString alertCancelStr() const { return alertCancelStr_; }
  QString alertTitleStr() const { return alertTitleStr_; }
  QString alertMessageStr() const { return alertMessageStr_; }
  bool isSectorBySector() const { return isSectorBySector_; }
  QString errorInfo() const { return errorInfo_; }
  int32_t sourceParamtype() const { return sourceParamtype_; }
  int32_t destinationParamtype() const { return destinationParamtype_; }
  uint64_t taskType() const { return taskType_; }
  uint64_t taskId() const { return taskId_; }
  double bottomButtonBgBottomConstraint() const { return bottomButtonBgBottomConstraint_; }

  // --- parts ----------------------------------------------------------------
  SelectedDiskView* selectedSourceDiskView() const { return selectedSourceDiskView_; }
  SelectedDiskView* selectedDestinationDiskView() const { return selectedDestinationDiskView_; }
  PreventClickView* preventClickView() const { return preventClickView_; }
  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* subTitleLabel() const { return subTitleLabel_; }
  QLabel* progress1Label() const { return progress1Label_; }
  QLabel* progress2Label() const { return progress2Label_; }
  QLabel* progress3Label() const { return progress3Label_; }
  QWidget* containrtView() const { return containrtView_; }
  QWidget* bottomView() const { return bottomView_; }
  QWidget* sectorBySectorBgView() const { return modeBgView_; }
  QRadioButton* smartModeButton() const { return smartModeButton_; }
  QRadioButton* sectorBySectorButton() const { return sectorBySectorButton_; }
  SelectDiskHoverView* selectDiskHoverView() const { return selectDiskHoverView_; }
  DiskNotEnoughView* leftDiskNotEnoughView() const { return leftDiskNotEnoughView_; }
  DiskNotEnoughView* rightDiskNotEnoughView() const { return rightDiskNotEnoughView_; }
  OSCloneTipsView* osCloneTipsView() const { return osCloneTipsView_; }
  HighLightButton* startButton() const { return startButton_; }
  BorderButton* cancelButton() const { return cancelButton_; }
  // The picker or the confirmation sheet this screen shows now, if any.
  SelectDiskViewController* selectDiskSheet() const { return picker_; }
  AlertViewController* alertSheet() const { return alert_; }

  // --- layout and texts -------------------------------------------------------
  void setupUI();
  void changeTextDisplay();
  void languageChanged();
  void setupBottomButtonState();
  void configureBottomButton(bool showTwoButton, bool startButtonEnable);
  void setupPreventClickView();
  void isShowSectorBySectorAndSmartModeButton(bool show);
  void setLeftDiskNotEnoughViewContent(const QString& string);
  void setRightDiskNotEnoughViewContent(const QString& string);
  // The erase warning's message for `destination`.
  QString eraseMessage(const UIDiskEntry& destination) const;

  // --- disk choice, checks and start ---------------------------------------------
  void viewWillAppear() override;
  void tileClicked(SelectDiskType type);
  void diskEntranceSendParamToCloneVC(const vc::Notification& notification);
  void selectedDisk(const vc::Notification& notification);
  void removeSelectedDisk();
  void diskChanged();
  void closeSelectDiskVC(const vc::Notification& notification);
  void validSourceDiskEntry(const UIDiskEntry& diskEntry);
  void validDestinationDiskEntry(const UIDiskEntry& diskEntry);
  void clearSourceAndDestDisk();
  void clearDestinationDisk();
  void startButtonClicked();
  void cancelButtonClicked();
  void radioButtonClicked(QObject* sender);
  void closeButtonClicked(SelectedDiskView* view) override;
  void showAlert();
  void startClone();
  // The reason shown for a refused pick with `errorCode` (negative).
  QString refusalText(int64_t errorCode, const UIDiskEntry& disk, bool isSource) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildParts();
  void layoutParts();
  void setWarningContent(DiskNotEnoughView* warning, QWidget* tile, const QString& string);
  void placeWarning(DiskNotEnoughView* warning, QWidget* tile, double height);
  void placeCard(SelectedDiskView* card, QWidget* tile, const UIDiskEntry& entry);
  void deriveKind();
  QString nfsText(const UIDiskEntry& disk, bool otherwiseUnknown, const QString& otherwise) const;

  CloneDiskType cloneDiskType_ = CloneDiskType::os;
  std::optional<UIDiskEntry> leftDiskEntry_;
  std::optional<UIDiskEntry> rightDiskEntry_;
  QString sourceDiskIdentifier_;
  QString destinationDiskIdentifier_;
  bool sourcesEnable_ = false;
  bool destinationEnable_ = false;
  QString alertOKStr_, alertCancelStr_, alertTitleStr_, alertMessageStr_;
  SelectedDiskView* selectedSourceDiskView_;
  SelectedDiskView* selectedDestinationDiskView_;
  PreventClickView* preventClickView_;
  QLabel* titleLabel_ = nullptr;
  QLabel* subTitleLabel_ = nullptr;
  QLabel* progress1Label_ = nullptr;
  QLabel* progress2Label_ = nullptr;
  QLabel* progress3Label_ = nullptr;
  QLabel* progressArrow1_ = nullptr;
  QLabel* progressArrow2_ = nullptr;
  QWidget* containrtView_ = nullptr;
  QWidget* bottomView_ = nullptr;
  QWidget* modeBgView_ = nullptr;
  double smartModeButtonWidthConstraint_ = 0;
  double sectorBySectorButtonWidthConstraint_ = 0;
  double sectorBySectorBgViewWidthConstraint_ = 0;
  double bottomButtonBgBottomConstraint_ = 0;
  QRadioButton* smartModeButton_ = nullptr;
  QRadioButton* sectorBySectorButton_ = nullptr;
  bool isSectorBySector_ = false;
  SelectDiskHoverView* selectDiskHoverView_;
  DiskNotEnoughView* leftDiskNotEnoughView_;
  DiskNotEnoughView* rightDiskNotEnoughView_;
  double leftWarningHeight_ = kWarningLineHeight;
  double rightWarningHeight_ = kWarningLineHeight;
  QString errorInfo_;
  OSCloneTipsView* osCloneTipsView_;
  HighLightButton* startButton_ = nullptr;
  BorderButton* cancelButton_ = nullptr;
  bool twoButtons_ = false;
  int32_t sourceParamtype_ = 5;
  int32_t destinationParamtype_ = 6;
  uint64_t taskType_ = 0;
  uint64_t taskId_ = 0;
  QPointer<SelectDiskViewController> picker_;
  QPointer<AlertViewController> alert_;
};
