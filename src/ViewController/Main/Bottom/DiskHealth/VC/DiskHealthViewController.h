// DiskHealthViewController: the health sheet of the main window. It shows
// the SMART health of one disk at a time, chosen from the side bar's disks
// that report SMART support: a health and a temperature verdict, eight
// detail values and the table of SMART attributes.
//
// Road of one disk:
// - at each appearance (and each "diskChanged") the side bar's disks are
//   reduced to those whose support record says supported (one SMART tool
//   run per disk, off the main thread); the list rows are rebuilt and the
//   current disk, or the first kept one, is requested;
// - an external disk passes the access check first (system integrity
//   protection must allow the SMART extension, and the extension must run);
//   otherwise the check-access panel shows the button of the step due; its
//   step 2 installs and loads the extension, then reads the disk when the
//   extension runs, shows the second guide when the system holds it for the
//   user's approval, and says so on the panel when it could not be installed;
// - picking a disk in the list sets the label, runs the access check and a
//   single support check: no SMART shows the not-supported panel, SMART
//   goes to the SMART query, under the loading panel until the values show.
// The three panels lie directly above the lower area; the loading and
// not-supported panels cover the whole width below the disk picker.
//
// Every answer of the engine arrives on its queue and reaches the screen
// through the main queue, guarded so that nothing lands after the screen
// is gone. Panel operations always run through the main queue, also when
// called on the main thread, so their effect follows the caller's return in
// the order of the calls.
//
// Threads: main thread only, but for the engine's callbacks (see above).
#pragma once

#include <QLabel>
#include <QPushButton>

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "FuncLayer/LibDiskHealth/DiskHealthSmartInfo.h"
#include "Kit/ImageView.h"
#include "Kit/MainThreadGate.h"
#include "Platform/Dispatch.h"
#include "Platform/NotificationCenter.h"
#include "View/ContentListView.h"
#include "ViewController/Alert/SheetViewController.h"
#include "ViewController/Main/Bottom/DiskHealth/VC/DiskHealthEnvironment.h"
#include "ViewController/Main/Bottom/DiskHealth/View/CheckAccessView.h"

class CanTruncatedTextField;
class CheckAccessView;
class DiskHealthCore;
class DiskHealthLoadingView;
class DiskHealthNotSupportView;
class DiskHealthTableHeaderView;
class DiskHealthTableRowView;
class DiskHealthTableView;
class NotScrollTextView;
class SystemControlButton;
namespace vc::kit {
class View;
}

class DiskHealthViewController : public SheetViewController,
                                 public ContentListViewDelegate,
                                 public CheckSipViewDelegate {
  Q_OBJECT
 public:
  static constexpr int kWidth = 920;
  static constexpr int kHeight = 571;
  static constexpr int kListRowLimit = 10;
  static constexpr int kListGap = 2;
  static constexpr int kRefreshTurnMs = 1000;
  static constexpr int kDiskChangedDelayMs = 1000;
  static constexpr const char* kReportPage = "DiskHealth";

  explicit DiskHealthViewController(const DiskHealthEnvironment& environment = {}, QWidget* parent = nullptr);
  ~DiskHealthViewController() override;

  // --- state ---------------------------------------------------------------
  const std::vector<UIDiskEntry>& diskEntries() const { return diskEntries_; }
  const QStringList& diskListDataSourceArray() const { return diskListDataSourceArray_; }
  const std::optional<UIDiskEntry>& currentDiskEntry() const { return currentDiskEntry_; }
  // Every assignment runs the disk-choice steps (label, access, support).
  void setCurrentDiskEntry(const std::optional<UIDiskEntry>& disk);
  const std::vector<DiskHealthAttributeThresholdEntry>& diskHealthAttributeEntries() const {
    return diskHealthAttributeEntries_;
  }
  bool isDiskListViewVisible() const { return isDiskListViewVisible_; }
  bool isCheckAccessViewAdded() const { return isCheckAccessViewAdded_; }
  bool isDiskHealthNotSupportViewAdded() const { return isDiskHealthNotSupportViewAdded_; }
  // The last "Pendding" could not install the extension (the panel says so).
  bool driverSetupFailed() const { return driverSetupFailed_; }
  bool isLoadingViewAdded() const;
  const std::string& diskIdentifierBackup() const { return diskIdentifierBackup_; }
  DiskHealthCore& diskHealthCore() const { return *diskHealthCore_; }

  // --- controls --------------------------------------------------------------
  SystemControlButton* systemCloseButton() const { return systemCloseButton_; }
  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* subTitleLabel() const { return subTitleLabel_; }
  vc::kit::View* topBgView() const { return topBgView_; }
  CanTruncatedTextField* currentDiskLabel() const { return currentDiskLabel_; }
  QPushButton* refreshButton() const { return refreshButton_; }
  vc::kit::ImageView* refreshImageView() const { return refreshImageView_; }
  QPushButton* verticalArrowButton() const { return verticalArrowButton_; }
  vc::kit::View* bottomBgView() const { return bottomBgView_; }
  vc::kit::View* bottomLeftBgView() const { return bottomLeftBgView_; }
  vc::kit::View* bottomRightBgView() const { return bottomRightBgView_; }
  vc::kit::ImageView* statusBgImageView() const { return statusBgImageView_; }
  QLabel* statusLabel() const { return statusLabel_; }
  CanTruncatedTextField* currentStatusLabel() const { return currentStatusLabel_; }
  QLabel* statusPrecentLabel() const { return statusPrecentLabel_; }
  vc::kit::ImageView* tempratureBgImageView() const { return tempratureBgImageView_; }
  CanTruncatedTextField* tempratureLabel() const { return tempratureLabel_; }
  QLabel* currentTempratureLabel() const { return currentTempratureLabel_; }
  CanTruncatedTextField* tempratureTypeLabel() const { return tempratureTypeLabel_; }
  CanTruncatedTextField* bottomLeftLabel(int row) const { return bottomLeftLabels_[size_t(row - 1)]; }
  // Rows 1 to 7 (row 7 shortens with an ellipsis).
  QLabel* bottomRightLabel(int row) const { return bottomRightLabels_[size_t(row - 1)]; }
  NotScrollTextView* bottomRightTextView8() const { return bottomRightTextView8_; }
  int bottomRightTextView8Height() const { return bottomRightTextView8Height_; }
  DiskHealthTableView* tableView() const { return tableView_; }
  DiskHealthTableHeaderView* diskHealthTableHeaderView() const { return diskHealthTableHeaderView_; }
  ContentListView* diskListView() const { return diskListView_; }
  CheckAccessView* checkAccessView() const { return checkAccessView_; }
  DiskHealthLoadingView* diskHealthLoadingView() const { return diskHealthLoadingView_; }
  DiskHealthNotSupportView* diskHealthNotSupportView() const { return diskHealthNotSupportView_; }

  // --- texts and styles ------------------------------------------------------
  void changeTextDisplay();
  void languageChanged();
  void setupUI();
  void setCheckAccessViewDisplay();

  // --- disk list, checks and panels ------------------------------------------
  void diskChanged();
  void getLatestAllDisk();
  void filterNotSupportHealthDisk(const std::vector<UIDiskEntry>& disks,
                                  std::function<void(std::vector<UIDiskEntry>)> completion);
  QStringList getDiskListViewDataSource(const std::vector<UIDiskEntry>& disks) const;
  QString getCurrentDiskLabelValue(const UIDiskEntry& disk) const;
  void getDiskHealthData(const UIDiskEntry& disk);
  // The SIP and driver checks run tools: they run on the sheet's worker and
  // `then` gets whether the disk can be read, on the main thread. An
  // internal disk is readable at once.
  void checkDiskAccess(const std::optional<UIDiskEntry>& disk, std::function<void(bool readable)> then);
  void isShowCheckAccessView(bool show);
  // The completion runs on the main thread.
  void checkIsDiskSupportHealth(const UIDiskEntry& disk, std::function<void(bool)> completion);
  void isShowDiskHealthNotSupportView(bool show);
  void startLoadingAnimation();
  void stopLoadingAnimation();

  // --- SMART data --------------------------------------------------------------
  void loadingHealthData(const UIDiskEntry& disk);
  void sendStartInfo(const std::string& setupStatus);
  // Any thread: the display runs on the main queue.
  void setDiskHealthSmartInfo(const std::optional<DiskHealthSmartInfo>& info);

  // --- buttons, the disk list and closing --------------------------------------
  void refreshButtonClicked();
  void verticalArrowButtonClicked();
  void configureListView();
  void removeListView();
  void clickedListViewIndex(ContentListView* list, int index) override;
  void buttonClicked(HighLightButton* button) override;
  void dismissVC();

 protected:
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  using Guard = vc::kit::MainThreadGate<DiskHealthViewController>;
  // Runs `job` on the main queue while the screen lives (any thread).
  static void onMain(const std::shared_ptr<Guard>& guard, std::function<void(DiskHealthViewController&)> job);
  void onMain(std::function<void(DiskHealthViewController&)> job) { onMain(guard_, std::move(job)); }

  void buildViews();
  void buildTopArea();
  void buildBottomLeft();
  void buildBottomRight();
  void setupTextView();
  void styleControls();
  void applyCheckAccessView(bool show);
  void insertAboveBottomBg(QWidget* panel);
  void placeBelowPicker(QWidget* panel);
  void showSmartInfo(const std::optional<DiskHealthSmartInfo>& info);
  void showHealthBlock(const DiskHealthSmartInfo& info, std::string& reportStatus);
  void showTemperatureBlock(const DiskHealthSmartInfo& info);
  void showDetailRows(const DiskHealthSmartInfo& info);
  void sendResultReport(const DiskHealthSmartInfo& info, const std::string& status);
  void sendReport(const char* event, const std::string& attribute = {});
  // What the SIP and driver checks found; runs tools, so never on the main thread.
  struct SetupChecks {
    bool sip = false;
    bool driver = false;
  };
  static SetupChecks runSetupChecks(const DiskHealthEnvironment& env);
  // Runs `work` on the sheet's worker queue, one job after another in the
  // order asked; `then` runs on the main thread while the sheet lives.
  void offMain(std::function<void()> work, std::function<void(DiskHealthViewController&)> then);
  void penddingAnswered(bool installed, bool driverRunning);
  void showDriverSetupFailure(bool failed);
  void checkTheShownDiskAfterPendding();
  QString text(const char* english) const;

  DiskHealthEnvironment env_;
  std::shared_ptr<Guard> guard_;
  std::unique_ptr<DiskHealthCore> diskHealthCore_;
  std::shared_ptr<vc::SerialQueue> worker_ = std::make_shared<vc::SerialQueue>();
  std::vector<vc::ObserverToken> observers_;

  std::vector<UIDiskEntry> diskEntries_;
  QStringList diskListDataSourceArray_;
  std::optional<UIDiskEntry> currentDiskEntry_;
  std::vector<DiskHealthAttributeThresholdEntry> diskHealthAttributeEntries_;
  std::string diskIdentifierBackup_;
  bool isDiskListViewVisible_ = false;
  bool isCheckAccessViewAdded_ = false;
  bool isDiskHealthNotSupportViewAdded_ = false;
  bool driverSetupFailed_ = false;
  int bottomRightTextView8Height_ = 20;

  SystemControlButton* systemCloseButton_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  QLabel* subTitleLabel_ = nullptr;
  vc::kit::View* topBgView_ = nullptr;
  CanTruncatedTextField* currentDiskLabel_ = nullptr;
  QPushButton* refreshButton_ = nullptr;
  vc::kit::ImageView* refreshImageView_ = nullptr;
  QPushButton* verticalArrowButton_ = nullptr;
  vc::kit::View* bottomBgView_ = nullptr;
  vc::kit::View* bottomLeftBgView_ = nullptr;
  vc::kit::View* bottomRightBgView_ = nullptr;
  vc::kit::ImageView* statusBgImageView_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  CanTruncatedTextField* currentStatusLabel_ = nullptr;
  QLabel* statusPrecentLabel_ = nullptr;
  vc::kit::ImageView* tempratureBgImageView_ = nullptr;
  CanTruncatedTextField* tempratureLabel_ = nullptr;
  QLabel* currentTempratureLabel_ = nullptr;
  CanTruncatedTextField* tempratureTypeLabel_ = nullptr;
  std::array<CanTruncatedTextField*, 8> bottomLeftLabels_{};
  std::array<QLabel*, 7> bottomRightLabels_{};
  NotScrollTextView* bottomRightTextView8_ = nullptr;
  DiskHealthTableView* tableView_ = nullptr;

  DiskHealthTableHeaderView* diskHealthTableHeaderView_ = nullptr;
  ContentListView* diskListView_ = nullptr;
  CheckAccessView* checkAccessView_ = nullptr;
  DiskHealthLoadingView* diskHealthLoadingView_ = nullptr;
  DiskHealthNotSupportView* diskHealthNotSupportView_ = nullptr;
};
