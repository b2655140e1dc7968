// DiskFunctionEntranceViewController: the function entrance page, the first
// child of the function container. For the one disk or volume it was made
// for it shows a header (icon, name, description, capacity badge), a storage
// bar, a sideways strip of storage tiles, and one row per feature the device
// model offers for the device; each row opens or runs its feature. The page
// keeps its record for its whole life; a changed device reaches the screen
// only through a new selection, which makes a new page.
//
// A record that is absent (the device left the model) gives the empty page:
// empty texts, a size of 0, no bar parts, no tiles and no rows.
//
// The page is built once when made and again on every "languageChanged"
// (changeTextDisplay, then setupUI). Its files: this one (fields, life,
// language, overlay, clicks, double-click tip), ...Header.cpp (header, bar,
// tiles), ...Rows.cpp (rows, FAT-to-exFAT confirmation, space analysis, the
// rows driven by other classes), ...Health.cpp (health row and its timer).
//
// Row actions, delayed work, the timer and engine callbacks hold the page
// weakly, so the page ends with its container; its teardown stops the
// timer and drops its observers.
//
// Threads: main thread only. Engine callbacks hop to the main queue first.
#pragma once

#include <QLabel>
#include <QPointer>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Shared/SharedEnums.h"
#include "Kit/ImageView.h"
#include "Kit/MainThreadGate.h"
#include "Kit/Scheduler.h"
#include "Kit/View.h"
#include "LogicalLayer/UIDiskEntry.h"
#include "Platform/NotificationCenter.h"
#include "View/CanTruncatedTextField.h"
#include "View/DiskStorageScrollView.h"
#include "View/FunctionEntranceRowView.h"
#include "View/MultiPartView.h"
#include "View/TaskStopAnimationView.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceLayout.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceRowDriver.h"
#include "ViewController/Main/Top/Container/DiskFunctionEnvironment.h"
#include "ViewController/Main/Top/View/DoubleClickTipsView.h"
#include "ViewController/Main/Top/View/SemiTransparentView.h"

class AlertViewController;
class DiskHealthCore;
struct DiskSmartSupportInfo;

class DiskFunctionEntranceViewController : public vc::kit::View, public DoubleClickTipsViewDelegate {
  Q_OBJECT
 public:
  using Row = EntranceLayout::Row;

  // The page's layout (its interface file).
  static constexpr int kWidth = 940;
  static constexpr int kHeight = 720;
  static constexpr int kMargin = 32;
  static constexpr int kHeaderTop = 40;
  static constexpr int kHeaderHeight = 196;
  static constexpr int kHeaderInset = 24;
  static constexpr int kIconSide = 56;
  static constexpr int kNameLeft = 96;
  static constexpr int kNameTop = 24;
  static constexpr int kNameHeight = 32;
  static constexpr int kDescTop = 58;
  static constexpr int kDescHeight = 18;
  static constexpr int kBadgeTop = 30;
  static constexpr int kBadgeHeight = 22;
  static constexpr int kBarTop = 104;
  static constexpr int kBarHeight = 16;
  static constexpr int kTilesTop = 134;
  static constexpr int kRowsTop = kHeaderTop + kHeaderHeight + 24;
  // The double-click tip: under the bar, 104 in from the page's right edge.
  static constexpr int kTipGap = 6;
  static constexpr int kTipRightInset = 104;

  static constexpr vc::kit::Ms updateInterval{10000};
  static constexpr vc::kit::Ms kFirstResponderDelay{200};
  static constexpr vc::kit::Ms kPushConversionDelay{250};
  static constexpr vc::kit::Ms kSendVolumeDelay{300};

  DiskFunctionEntranceViewController(std::shared_ptr<const UIDiskEntry> diskEntry, DiskType diskType,
                                     const DiskFunctionEnvironment& environment = {}, QWidget* parent = nullptr);
  DiskFunctionEntranceViewController(std::shared_ptr<const UIVolumeEntry> volumeEntry, DiskType diskType,
                                     const DiskFunctionEnvironment& environment = {}, QWidget* parent = nullptr);
  ~DiskFunctionEntranceViewController() override;

  // --- the record ------------------------------------------------------------
  std::optional<DiskType> diskType() const { return diskType_; }
  const std::shared_ptr<const UIDiskEntry>& diskEntry() const { return diskEntry_; }
  const std::shared_ptr<const UIVolumeEntry>& volumeEntry() const { return volumeEntry_; }
  // The page's device has left the device model: the records go and the
  // page shows the empty state (its rows and timer stop).
  void deviceLeftModel();
  // The NTFS write flow looks the volume's whole disk up and keeps it here.
  void setDiskEntry(std::shared_ptr<const UIDiskEntry> diskEntry) { diskEntry_ = std::move(diskEntry); }
  // The device has left the device model: the page forgets its records and
  // shows the empty page.
  void showEmptyState();
  const DiskFunctionEnvironment& environment() const { return env_; }
  // `english` in the interface language of the page's settings.
  QString text(const char* english) const;

  // --- views -----------------------------------------------------------------
  DiskInfoGradientBgView* diskInfoBgView() const { return diskInfoBgView_; }
  vc::kit::ImageView* diskIconImageView() const { return diskIconImageView_; }
  QString diskIconName() const { return diskIconName_; }
  CanTruncatedTextField* diskNameLabel() const { return diskNameLabel_; }
  CanTruncatedTextField* diskDesLabel() const { return diskDesLabel_; }
  QLabel* diskCapacityLabel() const { return diskCapacityLabel_; }
  MultiPartView* storageBarView() const { return storageBarView_; }
  QWidget* containerInfoBgView() const { return containerInfoBgView_; }
  QWidget* bottomBgView() const { return bottomBgView_; }
  DiskStorageScrollView* scrollView() const { return scrollView_; }
  QWidget* documentView() const { return documentView_; }
  SemiTransparentView* semiTransparentView() const { return semiTransparentView_; }
  DoubleClickTipsView* doubleClickTipsView() const { return doubleClickTipsView_; }
  // The page's one busy animation, laid over a row's button while the NTFS
  // write or BitLocker row works.
  NTFSConvertAnimationView* ntfsConvertAnimationView() const { return ntfsConvertAnimationView_; }
  FunctionEntranceRowView* rowView(Row row) const { return rows_[size_t(row)]; }
  // The rows of the last build, in order.
  const std::vector<FunctionEntranceRowView*>& entranceRowViews() const { return shownRows_; }

  // --- building ----------------------------------------------------------------
  void changeTextDisplay();
  void languageChanged();
  void setupUI();
  void setupDiskContainerInfoView(const EntranceLayout::Storage& storage);
  void setupVolumeContainerInfoView(const UIVolumeEntry& volume, const EntranceLayout::Storage& storage);
  QWidget* createContainerInfoViews(const std::vector<EntranceLayout::Tile>& tiles);
  // A double-click on part `index` of the bar.
  void storageBarDoubleClicked(int index);

  // --- rows ----------------------------------------------------------------------
  std::vector<FunctionEntranceRowView*> getFunctionEntranceRowViews(const std::vector<int32_t>& funcArr);
  void constraintEntranceRowViews(const std::vector<FunctionEntranceRowView*>& rows);
  FunctionEntranceRowView* getCloneOSEntranceRowView();
  FunctionEntranceRowView* getCloneDiskEntranceRowView();
  FunctionEntranceRowView* getDiskWiperEntranceRowView();
  FunctionEntranceRowView* getSpeedTestEntranceRowView();
  FunctionEntranceRowView* getDiskFat2ExFatEntranceRowView();
  FunctionEntranceRowView* getResizeEntranceRowView();
  FunctionEntranceRowView* getSpaceAnalyzeEntranceRowView();
  FunctionEntranceRowView* getNTFSWriteEntranceRowView();
  FunctionEntranceRowView* getDiskTurnOffEntranceRowView();
  FunctionEntranceRowView* getDiskUnlockEntranceRowView();
  // The class that drives the NTFS write row or a BitLocker row.
  void setRowDriver(Row row, std::shared_ptr<EntranceRowDriver> driver);

  void showFat2ExFatAlert(const std::shared_ptr<const UIVolumeEntry>& volume);
  // The confirm sheet of the last request, while it exists.
  AlertViewController* fat2ExFatAlert() const;
  void updateSpaceAnalyzeEntranceRowViewDisplay();
  void showSpaceAnalyzeWindowController(const std::shared_ptr<const UIVolumeEntry>& volume);

  // --- double-click tip ------------------------------------------------------------
  void addDoubleClickTipsView();
  void hideDoubleClickTipsView();
  void closeDoubleClickTipsView() override;

  // --- disk health ------------------------------------------------------------------
  FunctionEntranceRowView* getDiskHealthEntranceRowView();
  // Asks for the disk's SMART support on the engine's queue; the answer
  // shows or hides the row.
  void setDiskHealthEntranceRowViewParam(bool hasDiskAccess);
  void showHealthSupport(const DiskSmartSupportInfo& info);
  std::string currentHealthIdentifier() const;
  using HealthCompletion = std::function<void(const QString& remainingLife, const QString& temperature)>;
  void getDiskHealthData(const std::shared_ptr<const UIDiskEntry>& disk, HealthCompletion completion);
  void getDiskHealthDataAndUpdateDisplay();
  void startHealthTimer();
  void stopHealthTimer();
  void updateHealthData();
  bool isHealthTimerRunning() const { return healthTimer_ != 0; }
  DiskHealthCore* diskHealthCore() const { return diskHealthCore_.get(); }

  // --- the BitLocker tip strip ---------------------------------------------------------
  // The strip the BitLocker row shows under its unlock button: a click on
  // the page outside it, or any window resigning key status, removes it.
  void setUnlockBitLockerTipsView(QWidget* strip) { unlockBitLockerTipsView_ = strip; }
  QWidget* unlockBitLockerTipsView() const { return unlockBitLockerTipsView_; }

  // --- life ---------------------------------------------------------------------------
  void viewWillAppear();
  void viewDidLayout();
  void scrollViewDidScroll();
  void windowDidResignKeyNotification();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using Guard = vc::kit::MainThreadGate<DiskFunctionEntranceViewController>;
  DiskFunctionEntranceViewController(std::optional<DiskType> diskType, const DiskFunctionEnvironment& environment,
                                     QWidget* parent);
  void viewDidLoad();
  void buildViews();
  void layoutHeader();
  void setupHeaderTexts();
  FunctionEntranceRowView* configureRow(Row row, const char* title, const char* icon, const char* button,
                                        std::function<void(DiskFunctionEntranceViewController&)> click);
  FunctionEntranceRowView* prepareDrivenRow(Row row);
  void postJump(DiskFunctionEntranceType type, vc::UserInfo extra = {});
  void startFat2ExFatConversion();
  void createAndShowSpaceAnalyzeWindow(const std::shared_ptr<const UIVolumeEntry>& volume);
  void showHealthTitle(const QString& whole, bool valuesStyle);
  // Runs `job` on the main thread with the page, unless the page has gone
  // first; callable from any thread.
  static void onMain(const std::shared_ptr<Guard>& guard, std::function<void(DiskFunctionEntranceViewController&)> job);

  DiskFunctionEnvironment env_;
  std::shared_ptr<const UIDiskEntry> diskEntry_;
  std::shared_ptr<const UIVolumeEntry> volumeEntry_;
  std::optional<DiskType> diskType_;
  QStringList volumeTitles1_;
  QStringList volumeTitles2_;

  DiskInfoGradientBgView* diskInfoBgView_ = nullptr;
  vc::kit::ImageView* diskIconImageView_ = nullptr;
  QString diskIconName_;
  CanTruncatedTextField* diskNameLabel_ = nullptr;
  CanTruncatedTextField* diskDesLabel_ = nullptr;
  QLabel* diskCapacityLabel_ = nullptr;
  int diskCapacityLabelWidth_ = 0;
  MultiPartView* storageBarView_ = nullptr;
  QWidget* containerInfoBgView_ = nullptr;
  QWidget* bottomBgView_ = nullptr;
  DiskStorageScrollView* scrollView_ = nullptr;
  QPointer<QWidget> documentView_;
  SemiTransparentView* semiTransparentView_ = nullptr;
  DoubleClickTipsView* doubleClickTipsView_ = nullptr;
  NTFSConvertAnimationView* ntfsConvertAnimationView_ = nullptr;
  QPointer<QWidget> unlockBitLockerTipsView_;
  std::array<FunctionEntranceRowView*, 11> rows_{};
  std::vector<FunctionEntranceRowView*> shownRows_;
  std::map<Row, std::shared_ptr<EntranceRowDriver>> drivers_;
  QPointer<AlertViewController> fat2ExFatAlert_;

  std::unique_ptr<DiskHealthCore> diskHealthCore_;
  vc::kit::TimerId healthTimer_ = 0;
  bool healthRowHidden_ = false;  // no SMART support: the health row stays out of sight
  // Engine threads reach the page through this; teardown cuts the link.
  std::shared_ptr<Guard> guard_;
  std::vector<vc::ObserverToken> observers_;
};
