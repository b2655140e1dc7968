// MainViewController: the content of the main window. The left column holds
// the application's name, the disk sidebar (an outline of category, disk and
// volume rows over the SidebarDataFetcher's list) and the four feature
// buttons; the right side shows the screen of the selected disk or volume,
// or of a feature button, made anew each time.
//
// Life of the disk list on screen:
// - the launch loading view covers the window until the first list arrives
//   ("fetchAllDisk"): the sidebar is filled, every disk expanded and the
//   first disk selected;
// - every "diskChanged" (and a language change) fills the sidebar again and
//   selects the same disk or volume, matched by name and identifier, or the
//   first disk when it is gone;
// - a start-up read that found no disk ("showLoadingError") shows the error
//   and Retry on the loading view; Retry reads again 10 s later, and a read
//   that finds disks fills the sidebar and takes the loading view away;
// - a device change without any disk ("foundBadDisk") after the first fill
//   shows one "Reading error!" sheet (never a second over it);
// - "sideBarAddMaskView"/"sideBarRemoveMaskView" cover the sidebar while a
//   task runs; the cover takes every click.
// A right click on a disk or volume row, or a click on a row's menu button,
// opens the right-click menu panel with the items its rules give.
//
// The window's own close button closes the window while the application
// runs on; while a task runs it asks first, through the application's
// confirm-exit road (stop the work, wait for it, stop the NTFS write
// service, quit) - never by ending the process mid-task.
//
// Threads: main thread only. Notifications that arrive on other threads
// (device changes, task callbacks) hop to the main queue; the sidebar's tree
// is replaced on the main thread only, right before the outline reloads.
#pragma once

#include <QLabel>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

#include "Kit/View.h"
#include "Platform/NotificationCenter.h"
#include "View/SideBarOutlineView.h"
#include "ViewController/Main/Bottom/Clone/Container/CloneScreenEnvironment.h"
#include "ViewController/Main/Top/Container/DiskFunctionContainerViewController.h"
#include "ViewController/Main/Top/Model/SidebarModels.h"
#include "ViewController/Main/Top/View/Menu/SideBarRightClickMenu.h"

class AbilityButton;
class DiskMenuOperations;
class AppDelegate;
class LaunchLoadingView;
class RefreshDiskLoadingViewController;
class SideBarMaskView;
class SystemControlButton;
namespace vc::kit {
class ItemTreeModel;
}

class MainViewController : public vc::kit::View,
                           public SideBarOutlineViewDelegate,
                           public SideBarRightClickMenuViewDelegate {
  Q_OBJECT
 public:
  static constexpr int kSidebarWidth = 260;
  static constexpr int kRetryDelayMs = 10000;

  explicit MainViewController(AppDelegate& app, QWidget* parent = nullptr);
  ~MainViewController() override;

  // --- members the tests and the gallery look at ---------------------------
  SideBarOutlineView* sideBarOutlineView() const { return sideBarOutlineView_; }
  vc::kit::ItemTreeModel* sidebarModel() const { return model_; }
  const std::vector<HeaderModelPtr>& dataModelArray() const { return dataModelArray_; }
  const std::optional<SidebarItem>& selectedItem() const { return selectedItem_; }
  LaunchLoadingView* launchLoadingView() const { return launchLoadingView_; }
  bool isLaunchLoadingViewAdded() const { return isLaunchLoadingViewAdded_; }
  SideBarMaskView* sideBarMaskView() const { return sideBarMaskView_; }
  bool isMaskViewAdded() const { return isMaskViewAdded_; }
  RefreshDiskLoadingViewController* refreshDiskLoadingVC() const { return refreshDiskLoadingVC_; }
  SideBarRightClickMenu* sideBarRightClickMenu() const { return sideBarRightClickMenu_.get(); }
  QWidget* leftContainerView() const { return leftContainerView_; }
  QWidget* rightContainerView() const { return rightContainerView_; }
  DiskFunctionContainerViewController* currentContentVC() const { return currentContentVC_; }
  QLabel* appNameLabel() const { return appNameLabel_; }
  QLabel* abilitiesLabel() const { return abilitiesLabel_; }
  AbilityButton* cloneButton() const { return cloneButton_; }
  AbilityButton* osInstallerButton() const { return osInstallerButton_; }
  AbilityButton* speedTestButton() const { return speedTestButton_; }
  AbilityButton* duplicateFilesButton() const { return duplicateFilesButton_; }
  SystemControlButton* systemCloseButton() const { return systemCloseButton_; }
  SystemControlButton* systemMinimizeButton() const { return systemMinimizeButton_; }
  // Whether the "Reading error!" sheet is up.
  bool isBadDiskAlertShowing() const { return badDiskAlertPending_; }
  QWidget* badDiskAlert() const { return badDiskAlert_; }
  // The wait before a Retry reads again (tests shorten it).
  void setRetryDelayMs(int ms) { retryDelayMs_ = ms; }

  // --- the disk list ----------------------------------------------------------
  void fetchedAllDisk();
  void diskChanged();
  void refreshChangedVolumeScreen();
  void reloadSidebarDiskData();
  // The row of the item's device in the fully expanded outline, matched by
  // name and identifier; 1 (the first disk) when it is not there.
  static int indexOfItem(const SidebarItem& item, const std::vector<HeaderModelPtr>& tree);
  void showLoadingError();
  void foundBadDisk();
  void sideBarAddMaskView();
  void sideBarRemoveMaskView();
  void addRefreshDiskLoadingView();
  void removeRefreshDiskLoadingView();
  // After a failed BitLocker mount: a strip that fades away by itself.
  void addUnlockBitLockerFailedTipsView();

  // --- window buttons and texts -----------------------------------------------
  void closeMainWindow();
  void closeWindow();
  void minimizeMainWindow();
  void changeTextDisplay();
  void languageChanged();

  // --- selection, feature buttons, the right-click menu -----------------------
  void outlineViewSelectionDidChange();
  void bottomButtonClicked(AbilityButton* sender);
  // A new speed-test page over the application's services.
  QWidget* makeSpeedTestPage();
  QWidget* makeInstallerMaker();
  void jumpToAnotherVC(const vc::Notification& notification);
  void showMenu(QPointF screenPoint, int rowViewIndex);
  void rightMouseClickedRowView(QPointF screenPoint, int index) override;
  void leftMouseClickedSideBarOutline() override;
  void leftMouseClickedMeunButtonInCell(const vc::Notification& notification);
  void clickedSideBarMenuView(SideBarRightClickMenuView* view, const SidebarItem& diskItem,
                              SideBarRightClickMenuActionType actionType) override;
  void removeRightClickMenu();
  // What the disk and volume screens work with.
  DiskFunctionEnvironment diskFunctionEnvironment() const;
  // What the clone screens work with.
  CloneScreenEnvironment cloneScreenEnvironment() const;
  // The right-click operations (none while there is no task module).
  DiskMenuOperations* operations();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildLeftColumn();
  void styleAbilityButton(AbilityButton* button, const char* image);
  void layoutParts();
  void addLaunchLoadingView();
  void removeLaunchLoadingView();
  // Puts the tree into the outline (main thread): reload and expand all.
  void showTree(std::vector<HeaderModelPtr> tree);
  void selectRow(int row);
  void showFoundBadDiskErrorAlert();
  void retryReading();
  void showScreen(QWidget* screen);
  // The health sheet, for `disk` when given.
  void showDiskHealth(const std::optional<UIDiskEntry>& disk);
  void releaseCloneDisks();
  std::vector<HeaderModelPtr> latestTree() const;
  const SidebarItem* nodeOfKey(const QString& key) const;
  void hop(std::function<void()> job);
  // `english` in the interface language of the application's settings.
  QString text(const char* english) const;

  AppDelegate& app_;
  std::optional<SidebarItem> selectedItem_;
  std::vector<HeaderModelPtr> dataModelArray_;
  std::map<QString, SidebarItem> nodesByKey_;
  LaunchLoadingView* launchLoadingView_;
  bool isLaunchLoadingViewAdded_ = false;
  RefreshDiskLoadingViewController* refreshDiskLoadingVC_;
  SideBarMaskView* sideBarMaskView_;
  bool isMaskViewAdded_ = false;
  QWidget* sidebarDiskListBottomMaskView_ = nullptr;
  SystemControlButton* systemCloseButton_ = nullptr;
  SystemControlButton* systemMinimizeButton_ = nullptr;
  QWidget* leftContainerView_ = nullptr;
  QWidget* leftBottomContainerView_ = nullptr;
  QWidget* rightContainerView_ = nullptr;
  QLabel* appNameLabel_ = nullptr;
  QLabel* abilitiesLabel_ = nullptr;
  SideBarOutlineView* sideBarOutlineView_ = nullptr;
  vc::kit::ItemTreeModel* model_ = nullptr;
  AbilityButton* cloneButton_ = nullptr;
  AbilityButton* osInstallerButton_ = nullptr;
  AbilityButton* speedTestButton_ = nullptr;
  AbilityButton* duplicateFilesButton_ = nullptr;
  QPointer<DiskFunctionContainerViewController> currentContentVC_;
  std::unique_ptr<SideBarRightClickMenu> sideBarRightClickMenu_;
  // The right-click operations; none without a task module.
  std::unique_ptr<DiskMenuOperations> operations_;
  QPointer<QWidget> badDiskAlert_;
  bool badDiskAlertPending_ = false;
  int retryDelayMs_ = kRetryDelayMs;
  std::vector<vc::ObserverToken> observers_;
};
