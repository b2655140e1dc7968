// SpeedTestViewController: the speed-test page of the main window. The user
// picks a mounted volume, a test data size and a block size from three
// drop-down lists and starts the test with the round button of the start
// area; the page's own engine (DiskPerfCore) writes its test file, runs the
// four steps (1 sequential read, 2 random read, 3 sequential write, 4 random
// write) and the page fills its result grid - rows speed, IO and delay by
// one column per step - with live and final values. A click during a run
// asks whether to stop; a finished run offers its report workbook.
//
// Files: this class's fields, views, styling, texts and lifecycle in
// SpeedTestViewController.cpp; lists and the volume refresh in
// SpeedTestLists.cpp; the run (start, preparation, stop, values, results,
// alerts, report, usage reports) in SpeedTestRun.cpp.
//
// The page marks the application busy while a run is under way ("isTasking",
// "taskingName", the sidebar cover) and frees it at every end of a run. A
// page that goes while a run is under way stops its engine and frees the
// application too.
//
// Threads: main thread only. The engine's callbacks arrive on its threads;
// they read no view and queue their work to the page on the main queue,
// which drops it once the page is gone.
#pragma once

#include <QDateTime>
#include <QLabel>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "FuncLayer/LibDiskPerf/DiskPerfCore.h"
#include "Kit/ImageView.h"
#include "Kit/MainThreadGate.h"
#include "Kit/View.h"
#include "Platform/Dispatch.h"
#include "LogicalLayer/UIDiskEntry.h"
#include "Platform/NotificationCenter.h"
#include "View/ContentListView.h"
#include "ViewController/Alert/AlertViewController.h"
#include "ViewController/Main/Bottom/SpeedTest/VC/SpeedTestModel.h"

class BuyButton;
class CanTruncatedTextField;
class Defaults;
class DeviceModule;
class ErrorAlertViewController;
class EnterPassWordAlertViewController;
class HighLightButton;
class SelectPackageButton;
class SheetPresenter;
class SheetViewController;
class SpeedTestDataBgView;
class SpeedTestDataTextField;
class SpeedTestProgressView;
class TaskStopAnimationView;
class TestModelSettingWindowController;
class QPushButton;

// What the page works with; every empty member has the application's own.
struct SpeedTestEnvironment {
  vc::NotificationCenter* center = nullptr;  // NotificationCenter::defaultCenter()
  Defaults* defaults = nullptr;              // Defaults::standard()
  SheetPresenter* presenter = nullptr;       // SheetPresenter::shared()
  // The disk list, external disks first; empty: the sidebar's fetcher.
  std::function<std::vector<UIDiskEntry>()> diskList;
  // The device model (for the bus of the tested disk); empty: none.
  std::function<std::shared_ptr<DeviceModule>()> deviceModule;
  // The page's engine; empty: a new DiskPerfCore.
  std::function<std::unique_ptr<DiskPerfCore>()> makeCore;
  // Asks for a folder on `window` and calls back with it (nothing when the
  // user cancels); empty: a folder dialog as a sheet of the window.
  std::function<void(QWidget* window, std::function<void(std::optional<QString>)>)> chooseFolder;
  // Opens a written report; empty: the desktop's default application.
  std::function<void(const QString&)> openFile;
  // Shows the test-mode settings; empty: the page's own settings window.
  std::function<void(QWidget* page)> showSettings;

  SpeedTestEnvironment resolved() const;
};

class SpeedTestViewController : public vc::kit::View, public ContentListViewDelegate {
  Q_OBJECT
 public:
  enum class ButtonType { cancel, ok };
  enum Metric { speed = 0, io = 1, delay = 2 };

  // The page's layout (its interface file).
  static constexpr int kWidth = 940;
  static constexpr int kHeight = 720;
  static constexpr int kMargin = 32;
  static constexpr int kPanelWidth = 540;
  static constexpr int kPanelHeight = 64;
  static constexpr int kPanelTop = 128;
  static constexpr int kPanelGap = 12;
  static constexpr int kRingSide = 180;
  static constexpr int kButtonSide = 140;
  static constexpr int kGridTop = 400;
  static constexpr int kHeadingWidth = 112;
  static constexpr int kCellHeight = 56;
  static constexpr int kCellGap = 10;
  static constexpr int kBottomTop = 656;
  static constexpr int kBottomHeight = 32;
  static constexpr int kSaveWidth = 136;
  static constexpr int kListRowHeight = 38;

  // Colour, text and font constants.
  static constexpr const char* bgColorHex = "#F3F8FA";
  static constexpr const char* borderColorHex = "#DDE5E6";
  static constexpr const char* lightGreenColorHex = "#E3EBE1";
  static constexpr const char* darkGreenColorHex = "#81D66F";
  static constexpr const char* lightBlueColorHex = "#DBE7F7";
  static constexpr const char* darkBlueColorHex = "#75D2FD";
  static constexpr const char* lightGrayColorHex = "#F2F4F5";
  static constexpr const char* readValueTextColorHex = "#216C12";
  static constexpr const char* writeValueTextColorHex = "#2F6597";
  static constexpr const char* noDataValueTextColorHex = "#D9D9D9";
  static constexpr const char* startTextColorHex = "#B36A0F";
  static constexpr const char* settingsButtonTitle = "Settings";
  static constexpr const char* noDataStr = "NO DATA";
  static constexpr const char* preparingStr = "Preparing";
  static constexpr const char* waitingStr = "Waiting";
  static constexpr const char* startStr = "Start";
  static constexpr const char* taskingName = "Speed Test";

  explicit SpeedTestViewController(const SpeedTestEnvironment& environment = {}, QWidget* parent = nullptr);
  ~SpeedTestViewController() override;

  // `english` in the interface language of the page's settings.
  QString text(const char* english) const;

  // --- lifecycle and texts (SpeedTestViewController.cpp) -----------------------
  void viewWillAppear();
  void viewWillDisappear();
  void changeTextDisplay();
  void setStartLabelFontSize(const QString& caption);
  void setupBottomButtons();

  // --- lists and volumes (SpeedTestLists.cpp) ----------------------------------
  void buttonClicked(QObject* sender);
  void hideAllListView();
  void clickedListViewIndex(ContentListView* list, int index) override;
  void getLatestAllDisk();
  bool isTestDriverListViewVisible() const { return listOpen_[0]; }
  bool isTestDataListViewVisible() const { return listOpen_[1]; }
  bool isBlockSizeListViewVisible() const { return listOpen_[2]; }
  ContentListView* testDriverListView() const { return lists_[0]; }
  ContentListView* testDataListView() const { return lists_[1]; }
  ContentListView* blockSizeListView() const { return lists_[2]; }

  // --- the run (SpeedTestRun.cpp) ----------------------------------------------
  void startButtonClicked();
  void settingsButtonClicked();
  void saveReportsButtonClicked();
  // Engine reports; any thread.
  void speedTestPreparing(bool isPrepared, const DiskPerfTaskParam& taskParam);
  void setSpeedTestProgress(double progress);
  void setBottomProgressViewRealTimeResult(const std::optional<DiskPerfRealTimeReulst>& record);
  void setBottomProgressViewLastResult(const std::optional<DiskPerfResult>& result);
  void setupStartButtonImage(bool isSpeedTesting);
  void resetAllValueLabelDisplay(const QString& text);
  void valueLabelDisplay(const QString& text);

  // --- state -------------------------------------------------------------------
  bool isSpeedTesting() const { return isSpeedTesting_; }
  bool isErrorOccurred() const { return isErrorOccurred_; }
  double lastProgress() const { return lastProgress_; }
  uint32_t diskPerfDetectType() const { return diskPerfDetectType_; }
  bool hasData(int step, Metric metric) const { return hasData_[size_t(step - 1)][metric]; }
  const std::optional<UIVolumeEntry>& currentVolumeEntry() const { return currentVolumeEntry_; }
  const std::vector<UIVolumeEntry>& volumeEntries() const { return volumeEntries_; }
  const QStringList& testDriverDataSourceArray() const { return testDriverDataSourceArray_; }
  QString testDataLength() const { return testDataLength_; }
  QString blockSizeDataLength() const { return blockSizeDataLength_; }
  bool isStopSpeedAlertVCShowed() const { return isStopSpeedAlertVCShowed_; }
  AlertViewController* stopSpeedAlertVC() const { return stopSpeedAlertVC_; }
  DiskPerfCore& diskCore() const { return *diskCore_; }
  // The test-mode settings window, made on first use and kept.
  TestModelSettingWindowController* testModelSettingWindowController();

  // --- views -------------------------------------------------------------------
  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* subTitleLabel() const { return subTitleLabel_; }
  vc::kit::View* bgView(int i) const { return bgViews_[size_t(i)]; }
  CanTruncatedTextField* testDriverValueLabel() const { return testDriverValueLabel_; }
  QLabel* testDataValueLabel() const { return testDataValueLabel_; }
  QLabel* blockSizeValueLabel() const { return blockSizeValueLabel_; }
  QPushButton* testDriverButton() const { return settingButtons_[0]; }
  QPushButton* testDataButton() const { return settingButtons_[1]; }
  QPushButton* blockSizeButton() const { return settingButtons_[2]; }
  QLabel* startLabel() const { return startLabel_; }
  vc::kit::ImageView* animationImageView() const { return animationImageView_; }
  QString animationImageName() const { return animationImageName_; }
  BuyButton* startButton() const { return startButton_; }
  QLabel* speedLabel() const { return rowLabels_[speed]; }
  QLabel* rowLabel(Metric metric) const { return rowLabels_[metric]; }
  QLabel* unitLabel(Metric metric) const { return unitLabels_[metric]; }
  QLabel* columnLabel(int step) const { return columnLabels_[size_t(step - 1)]; }
  SpeedTestDataBgView* panel(int step, Metric metric) const { return cells_[size_t(step - 1)][metric].panel; }
  SpeedTestProgressView* bar(int step, Metric metric) const { return cells_[size_t(step - 1)][metric].bar; }
  SpeedTestDataTextField* valueLabel(int step, Metric metric) const {
    return cells_[size_t(step - 1)][metric].text;
  }
  SelectPackageButton* settingsButton() const { return settingsButton_; }
  HighLightButton* saveReportsButton() const { return saveReportsButton_; }
  TaskStopAnimationView* taskStopAnimationView() const { return taskStopAnimationView_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  struct Cell {
    SpeedTestDataBgView* panel = nullptr;
    SpeedTestProgressView* bar = nullptr;
    SpeedTestDataTextField* text = nullptr;
  };
  // Engine callbacks reach the page through this: the page clears it as it
  // goes, under the lock, so no callback queues work for a page in teardown.
  using Guard = vc::kit::MainThreadGate<SpeedTestViewController>;
  // Queues `job` on the main queue; dropped when the page is gone by then.
  static void onMain(const std::shared_ptr<Guard>& guard, std::function<void(SpeedTestViewController&)> job);
  void post(std::function<void(SpeedTestViewController&)> job) { onMain(guard_, std::move(job)); }
  // Runs `job` with the engine on the page's engine queue, in the order
  // asked: its waits (an earlier stop, the unlock, the report's tools) never
  // hold the interface thread.
  void onEngine(std::function<void(DiskPerfCore&)> job);

  // SpeedTestViewController.cpp
  void buildViews();
  void buildSettingsArea();
  void buildStartArea();
  void buildResultGrid();
  void setupUI();
  void configureStartButton();
  void setStartCaption(const QString& caption);
  void showAnimationImage(const QString& name);
  void showCell(int step, Metric metric, const QString& value, std::optional<double> ratio);
  static QPixmap arrowPixmap();

  // SpeedTestLists.cpp
  void toggleListView(int slot);
  void configureListView(int slot);
  void removeListView(int slot);
  void hideOtherListViews(int slot);
  void refreshVolumes(const std::vector<UIDiskEntry>& disks);

  // SpeedTestRun.cpp
  // Whether the chosen test size fits in the chosen volume's free space.
  bool testFileFits() const;
  void startSpeedTest();
  void startDiskPerfDetect(const DiskPerfTaskParam& taskParam);
  void showEnterPasswordAlert(std::function<void(ButtonType, const QString&, EnterPassWordAlertViewController*)> callback);
  void showStopSpeedTestAlert();
  void stopConfirmed();
  void stopFinished();
  void prepareFailed();
  void lastResultSucceeded(const DiskPerfResult& result, const std::array<QString, 3>& texts);
  void lastResultFailed(const DiskPerfResult& result);
  void endRunIdle();
  void showSpeedTestErrorAlert(int64_t errorCode);
  void showPrepareErrorAlert();
  void showErrorSheet(const QString& description);
  void showSaveReportsErrorAlert();
  void saveReports();
  void saveToFolder(const QString& folder);
  void sendInfo(const std::string& result);
  void dismissStopSheet();
  void resetHasDataState();
  void freeApplication();

  SpeedTestEnvironment env_;
  std::shared_ptr<Guard> guard_;
  std::vector<vc::ObserverToken> observers_;
  bool appeared_ = false;

  QDateTime startTime_ = QDateTime::currentDateTimeUtc();
  QPointer<QLabel> titleLabel_;
  QPointer<QLabel> subTitleLabel_;
  std::array<vc::kit::View*, 3> bgViews_{};
  std::array<QLabel*, 3> settingCaptions_{};
  CanTruncatedTextField* testDriverValueLabel_ = nullptr;
  QLabel* testDataValueLabel_ = nullptr;
  QLabel* blockSizeValueLabel_ = nullptr;
  std::array<QPushButton*, 3> settingButtons_{};
  vc::kit::View* rightBgView_ = nullptr;
  QLabel* startLabel_ = nullptr;
  vc::kit::ImageView* animationImageView_ = nullptr;
  QString animationImageName_;
  BuyButton* startButton_ = nullptr;
  std::array<QLabel*, 4> columnLabels_{};
  std::array<QLabel*, 3> rowLabels_{};
  std::array<QLabel*, 3> unitLabels_{};
  std::array<std::array<Cell, 3>, 4> cells_{};
  SelectPackageButton* settingsButton_ = nullptr;
  HighLightButton* saveReportsButton_ = nullptr;

  std::array<ContentListView*, 3> lists_{};
  std::array<bool, 3> listOpen_{};
  TaskStopAnimationView* taskStopAnimationView_ = nullptr;

  bool isErrorOccurred_ = false;
  QStringList testDriverDataSourceArray_;
  std::vector<UIVolumeEntry> volumeEntries_;
  std::optional<UIVolumeEntry> currentVolumeEntry_;
  bool isSpeedTesting_ = false;
  std::array<std::array<bool, 3>, 4> hasData_{};
  double lastProgress_ = 0;
  uint32_t diskPerfDetectType_ = twkDiskPerfDetectSeqRead;
  QPointer<AlertViewController> stopSpeedAlertVC_;
  bool isStopSpeedAlertVCShowed_ = false;
  QString testDataLength_;
  QString blockSizeDataLength_;
  // Shared with the jobs of engineQueue_, which may outlive the page.
  std::shared_ptr<DiskPerfCore> diskCore_;
  std::shared_ptr<vc::SerialQueue> engineQueue_ = std::make_shared<vc::SerialQueue>();
  std::unique_ptr<TestModelSettingWindowController> settingsWindow_;
};
