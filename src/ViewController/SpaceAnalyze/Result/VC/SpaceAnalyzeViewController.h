// SpaceAnalyzeViewController: everything a space-analysis window shows. It
// runs the window's one scan - a space-analysis task of the task module for
// the volume's mount point - shows its progress on the scanning screen, and
// once the scan has finished shows the scanned tree one folder at a time:
// the folder list of the folder's children (largest first), a treemap of
// the children of the selected row, the header with that row's name, entry
// count and size, the path bar to climb back up, the side panels, and "Show
// in Finder" for rows and tiles. A refused, failed or aborted scan shows the
// error screen. Nothing here changes, moves or deletes files.
//
// Files: ...Controller.cpp (views, layout, texts, panels), SpaceAnalyzeScan.cpp
// (the scan's life cycle), SpaceAnalyzeNavigation.cpp (folder requests, path
// bar, header, treemap, Show in Finder).
//
// The scan reports on its own thread; every report reaches the widgets
// through the main queue, to an object the window owns, so nothing lands
// after the window is gone. The count of scans in progress
// (spaceAnalyzingVCNum) is lowered by the scan's last report even when the
// window has closed. Folder requests are synchronous on the main thread.
//
// Threads: main thread only (but for the progress block, see above).
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "LogicalLayer/LogicalLayerHeader/UiItem.h"
#include "LogicalLayer/UIVolumeEntry.h"
#include "Platform/NotificationCenter.h"
#include "ViewController/SpaceAnalyze/Error/SpaceAnalyzeErrorViewController.h"
#include "ViewController/SpaceAnalyze/Loading/SpaceAnalyzeLoadingViewController.h"

class Defaults;
class DeviceModule;
class EmptyInfoView;
class QLabel;
class QMenu;
class RemainingFileInfoView;
class SingleFileDetailInfoView;
class SpaceAnalyzePathControl;
class SpaceAnalyzeTableView;
class SystemControlButton;
class TaskModule;
class TaskStopAnimationView;
class TreeMapView;
namespace vc {
class Workspace;
}

struct SpaceAnalyzeEnvironment {
  TaskModule* tasks = nullptr;                 // TaskModule::sharedInstance()
  Defaults* defaults = nullptr;                // Defaults::standard()
  vc::NotificationCenter* center = nullptr;    // NotificationCenter::defaultCenter()
  vc::Workspace* workspace = nullptr;          // Workspace::shared()
  std::function<std::shared_ptr<DeviceModule>()> deviceModule;  // empty: none
  std::function<std::optional<std::string>()> homeFolder;       // empty: the console user's
  // Asks "Do you want to abort it"; empty: the application's alert sheet.
  std::function<void(QWidget* over, std::function<void(bool)>)> confirmAbort;
};

class SpaceAnalyzeViewController : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMinWidth = 1200;
  static constexpr int kMinHeight = 720;
  static constexpr double kTopMargin = 48;
  static constexpr int kLeftWidth = 420;
  static constexpr int kHeaderHeight = 44;
  static constexpr int kPanelInset = 16;
  static constexpr double kRemainingFileInfoViewHeight = 40;
  static constexpr int kPathControlSpare = 108;
  static constexpr int kPathControlLeft = 96;
  static constexpr uint64_t kTaskType = 15;
  static constexpr int32_t kParamType = 45;

  explicit SpaceAnalyzeViewController(SpaceAnalyzeEnvironment env = {}, QWidget* parent = nullptr);
  ~SpaceAnalyzeViewController() override;

  // Takes the volume and starts its scan; nothing without a mount point.
  void setVolumeEntry(const std::optional<UIVolumeEntry>& entry);
  // The window's own close button: asks first while the scan runs.
  void closeButtonClicked();
  // Closes the window, then ends the task: stops a running scan, or stops
  // and releases a finished one.
  void closeWindow();
  // The window may close now (closeButtonClicked or closeWindow let it).
  bool closeApproved() const { return closeApproved_; }

  // Folder requests: type 0 the root, 1 the folder `index`, 2 `pos` levels
  // above the folder `index`. A request that returns nothing changes nothing.
  void getDirInfo(uint64_t taskId, uint32_t type, uint64_t index, uint32_t pos, int64_t defaultSelectedIndex);
  void saveGetDirInfoParam(uint32_t type, uint64_t index, uint32_t pos);
  void pathControlClicked(int position);
  void refreshTopFolderInfo(const std::optional<UiItem>& item);
  void showTableViewFileInFinder();
  void showTreeMapViewFileInFinder(const UiItem& item);
  // The language changed: texts again, then the saved request again.
  void languageChanged();
  void changeTextDisplay();
  // One progress step of the scan: the bar, the percentage and, below 100,
  // the path being scanned.
  void scanProgressed(int64_t value, const QString& path);

  // State, for the window and for tests.
  bool isSpaceAnalyzing() const { return isSpaceAnalyzing_; }
  uint64_t taskId() const { return taskId_; }
  int64_t errorCode() const { return errorCode_; }
  const std::optional<UiItem>& uiItem() const { return uiItem_; }
  const std::optional<UiItem>& leftSelectedItem() const { return leftSelectedItem_; }
  int64_t lastSelectedIndex() const { return lastSelectedIndex_; }
  struct SavedRequest {
    uint32_t type = 0;
    uint64_t index = 0;
    uint32_t pos = 0;
  };
  SavedRequest savedRequest() const { return {type_, index_, pos_}; }

  SpaceAnalyzeLoadingViewController* spaceAnalyzeLoadingVC() const { return loadingVC_; }
  SpaceAnalyzeErrorViewController* spaceAnalyzeErrorVC() const { return errorVC_; }
  TaskStopAnimationView* taskStopAnimationView() const { return taskStopAnimationView_; }
  SpaceAnalyzePathControl* pathControl() const { return pathControl_; }
  SpaceAnalyzeTableView* tableView() const { return tableView_; }
  QWidget* rightContainerView() const { return rightContainerView_; }
  QLabel* folderNameLabel() const { return folderNameLabel_; }
  QLabel* folderInfoLabel() const { return folderInfoLabel_; }
  RemainingFileInfoView* remainingFileInfoView() const { return remainingFileInfoView_; }
  SingleFileDetailInfoView* singleFileDetailInfoView() const { return singleFileDetailInfoView_; }
  EmptyInfoView* rightEmptyInfoView() const { return rightEmptyInfoView_; }
  EmptyInfoView* wholeEmptyInfoView() const { return wholeEmptyInfoView_; }
  const std::vector<TreeMapView*>& treeMapViews() const { return treeMapViews_; }
  QMenu* tableMenu() const { return tableMenu_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Scan;
  friend struct Scan;

  // Views and look.
  void buildViews();
  void layoutViews();
  QRect rightPanelRect() const;
  void isShowPathControl(bool show);
  void refreshPathControlConstraint();
  void isShowRemainingFileInfoView(bool show);
  void isShowSingleFileDetailInfoView(bool show);
  void isShowRightEmptyInfoView(bool show);
  void isShowWholeEmptyInfoView(bool show);

  // The scan.
  void startSpaceAnalyze(const UIVolumeEntry& entry, const std::string& mountPoint);
  void showSpaceAnalyzeLoadingView(const UIVolumeEntry& entry);
  void removeSpaceAnalyzeLoadingView();
  void showSpaceAnalyzeErrorView(int64_t errorCode);
  void showCancelSpaceAnalyzeAlert(std::function<void(bool)> completion);
  void cancelClicked();
  void startTaskStopAnimation();
  void stopTaskStopAnimation();
  void scanFailed(int64_t value);
  void scanCompleted(uint64_t taskId);
  void setMessageText();

  // The list and the treemap.
  void tableSelectionChanged();
  void tableRowDoubleClicked(int row);
  void clearTreeMap();
  void initializeTreeMapViews(const std::vector<UiItem>& items);
  void updateTreeMapViewsLayout(const std::vector<UiItem>& items);
  void connectTile(TreeMapView* tile, size_t position, const std::vector<UiItem>& items);
  void openTile(size_t position);
  void reveal(const QString& path);

  SpaceAnalyzeEnvironment env_;
  std::shared_ptr<Scan> scan_;
  std::vector<vc::ObserverToken> observers_;

  QWidget* topBgView_ = nullptr;
  SystemControlButton* systemCloseButton_ = nullptr;
  SystemControlButton* systemMinimizeButton_ = nullptr;
  SystemControlButton* systemZoomButton_ = nullptr;
  SpaceAnalyzePathControl* pathControl_ = nullptr;
  QWidget* messageView_ = nullptr;
  QWidget* leftContainerView_ = nullptr;
  QWidget* rightContainerView_ = nullptr;
  QLabel* folderNameLabel_ = nullptr;
  QLabel* folderInfoLabel_ = nullptr;
  SpaceAnalyzeTableView* tableView_ = nullptr;
  QMenu* tableMenu_ = nullptr;
  double tableViewBottomConstant_ = -5;

  QPointer<SpaceAnalyzeLoadingViewController> loadingVC_;
  QPointer<SpaceAnalyzeErrorViewController> errorVC_;
  RemainingFileInfoView* remainingFileInfoView_ = nullptr;
  SingleFileDetailInfoView* singleFileDetailInfoView_ = nullptr;
  EmptyInfoView* rightEmptyInfoView_ = nullptr;
  EmptyInfoView* wholeEmptyInfoView_ = nullptr;
  TaskStopAnimationView* taskStopAnimationView_ = nullptr;

  std::vector<TreeMapView*> treeMapViews_;
  std::vector<UiItem> treeMapViewItems_;
  bool isSpaceAnalyzing_ = false;
  uint64_t taskId_ = 0;
  int64_t errorCode_ = 0;
  std::optional<UiItem> uiItem_;
  std::optional<UiItem> leftSelectedItem_;
  std::optional<UIVolumeEntry> volumeEntry_;
  uint32_t type_ = 0;
  uint64_t index_ = 0;
  uint32_t pos_ = 0;
  int64_t lastSelectedIndex_ = 0;
  bool isExternal_ = false;
  bool closeApproved_ = false;
};
