/*
 * Builds the main window's content: a sidebar with the disk list and feature buttons on the left,
 * and on the right one screen at a time. Notifications drive it: a finished disk read or a disk
 * change fetches a new tree, showTree turns it into model items plus a key-to-node map, and the
 * row selection then picks the screen. The feature buttons and the jump notification reach the
 * same right side through showScreen. Handlers that may start on another thread pass through hop
 * before they touch widgets. Flags in the shared defaults tell the paths apart, above all
 * isSelectedBottomList, which keeps a disk refresh from replacing a feature screen. The
 * right-click menu hands its choice to DiskMenuOperations, which is made once the task module
 * exists.
 */
#include "ViewController/Main/MainVC/MainViewController.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include "Shared/AppConstants.h"
#include "App/AppDelegate.h"
#include "Shared/Defaults.h"
#include "App/ListHolders.h"
#include "Shared/NotificationNames.h"
#include "App/ShellDialogs.h"
#include "App/ShellErrorSheet.h"
#include "Shared/UserInfoKeys.h"
#include "App/WindowManager.h"
#include "Extension/AlertExtension.h"
#include "Extension/ApplicationExtension.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Kit/Bundle.h"
#include "Kit/ItemTreeModel.h"
#include "Kit/Nib.h"
#include "Kit/QtMainQueue.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/InfoLogModule/HomeInfo.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Dialogs/DialogWindowController.h"
#include "ViewController/Main/Bottom/DiskHealth/VC/DiskHealthViewController.h"
#include "ViewController/Main/Bottom/DuplicateFiles/DuplicateFilesViewController.h"
#include "ViewController/Main/MainVC/DiskMenuOperations.h"
#include "Platform/Dispatch.h"
#include "View/AbilityButton.h"
#include "View/SideBarMaskView.h"
#include "View/SideBarScrollView.h"
#include "View/TransparentScroller.h"
#include "View/SystemCloseButton.h"
#include "View/SystemControlButton.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/DiskFunctionEntranceViewController.h"
#include "ViewController/Main/Top/Container/DiskFunctionContainerViewController.h"
#include "ViewController/Main/Loading/LaunchLoadingView.h"
#include "ViewController/Main/Bottom/Clone/Container/CloneContainerViewController.h"
#include "ViewController/Main/Bottom/DiskWiper/Container/DiskWipperContainerViewController.h"
#include "ViewController/Main/Bottom/OSInstaller/Container/OSInstallerContainerViewController.h"
#include "ViewController/Main/MainVC/FeatureScreen.h"
#include "ViewController/Main/Bottom/SpeedTest/VC/SpeedTestViewController.h"
#include "ViewController/Main/Loading/RefreshDiskLoadingViewController.h"
#include "ViewController/Main/Top/Model/RightMenuRules.h"
#include "ViewController/Main/Top/Model/SidebarDataFetcher.h"
#include "ViewController/Main/Top/View/UnlockBitLockerTipsView.h"
#include "ViewController/Main/Top/View/SidebarRows.h"

namespace {

constexpr int kTitleBar = 50;
constexpr int kAbilityHeight = 36;
constexpr int kAbilityGap = 4;
// The top 30 hold the label, then come four buttons of 36 plus a gap of 4, then a margin of 16: 30
// + 160 + 16 = 206. A fifth button needs the factor 4 raised, or it falls below the window's edge.
constexpr int kBottomHeight = 30 + 4 * (kAbilityHeight + kAbilityGap) + 16;

QColor hex(const char* h, double alpha = 1.0) { return colorWithHex(QString::fromLatin1(h), alpha); }

// Makes the text key that ties a model item to its node across the list, for example
// "volume:disk2s1:Data". The prefix keeps a category header apart from a disk header with the same
// identifier and name. The entry pointers are dereferenced unchecked, so category headers need a
// disk entry too; a missing identifier counts as empty text.
QString itemKey(const SidebarItem& item) {
  if (const auto* h = std::get_if<HeaderModelPtr>(&item)) {
    const HeaderModel& m = **h;
    return (m.headerType == HeaderType::category ? QStringLiteral("category:") : QStringLiteral("disk:")) +
           QString::fromStdString(m.diskEntry->diskIdentifier.value_or("")) + QLatin1Char(':') + m.headerName;
  }
  const RowModel& r = *std::get<RowModelPtr>(item);
  return QStringLiteral("volume:") + QString::fromStdString(r.volumeEntry->diskIdentifier.value_or("")) +
         QLatin1Char(':') + r.rowName;
}

// The strip over the lower end of the disk list: the sidebar's colour
// fading in, so rows below the visible part seem to slide under it.
class SidebarDiskListBottomMaskView : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // Both stops use the same colour and differ only in opacity, so at a height of 56 the colour is
  // half opaque at y = 28 and covers the rows fully at the lower edge.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient fade(0, 0, 0, height());
    fade.setColorAt(0, hex(AppConstants::sidebarBgHex, 0));
    fade.setColorAt(1, hex(AppConstants::sidebarBgHex, 1));
    p.fillRect(rect(), fade);
  }
  void mousePressEvent(QMouseEvent* e) override { e->ignore(); }
};

// A plain panel that paints its own background, so the two columns need no style sheet that their
// child widgets would inherit.
class Column : public QWidget {
 public:
  Column(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) {}

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

 private:
  QColor colour_;
};

}  // namespace

// The order matters: the columns come first because the sidebar cover is parented to the left one,
// then layoutParts, which dereferences every part, then the texts and observers. The three covers
// are created without a parent and get one in the body, after which Qt deletes them with it.
MainViewController::MainViewController(AppDelegate& app, QWidget* parent)
    : vc::kit::View(parent),
      app_(app),
      launchLoadingView_(new LaunchLoadingView),
      refreshDiskLoadingVC_(new RefreshDiskLoadingViewController),
      sideBarMaskView_(new SideBarMaskView),
      sideBarRightClickMenu_(std::make_unique<SideBarRightClickMenu>()) {
  setObjectName(QStringLiteral("MainViewController"));
  // Qt delivers no resizeEvent to a widget that is not shown yet, so this call does not reach
  // layoutParts before the parts exist. That is also why layoutParts is called by hand further
  // down.
  resize(int(AppConstants::mainViewControllerWidth), int(AppConstants::mainViewControllerHeight));
  buildLeftColumn();
  rightContainerView_ = new Column(Qt::white, this);
  rightContainerView_->setObjectName(QStringLiteral("rightContainerView"));
  // Parked until needed; the views that cover parts are added on request.
  launchLoadingView_->setParent(this);
  launchLoadingView_->hide();
  refreshDiskLoadingVC_->setParent(this);
  refreshDiskLoadingVC_->hide();
  sideBarMaskView_->setParent(leftContainerView_);
  sideBarMaskView_->hide();
  layoutParts();

  // Set before changeTextDisplay runs below, since that call ends in the loading view's own text
  // update.
  launchLoadingView_->localizer = [this](const char* english) { return text(english); };
  addLaunchLoadingView();
  systemCloseButton_->onClick = [this] {
    removeRightClickMenu();
    closeMainWindow();
  };
  systemMinimizeButton_->onClick = [this] {
    removeRightClickMenu();
    minimizeMainWindow();
  };
  changeTextDisplay();

  // The centre is dereferenced here, so the environment must already hold one when the controller
  // is built.
  vc::NotificationCenter& center = *app_.environment().center;
  auto on = [&](const char* name, std::function<void(const vc::Notification&)> handler) {
    // The returned observers are kept as long as the controller: the handlers capture this, and
    // clearing the list is what ends them.
    observers_.push_back(center.addObserver(name, std::move(handler)));
  };
  // Handlers that views touch run on the main thread; every notification may
  // come from another thread here (tests and tasks post from theirs).
  on(NotificationName::languageChanged, [this](const vc::Notification&) { hop([this] { languageChanged(); }); });
  on(NotificationName::fetchedAllDisk, [this](const vc::Notification&) { hop([this] { fetchedAllDisk(); }); });
  on(NotificationName::diskChanged, [this](const vc::Notification&) { hop([this] { diskChanged(); }); });
  // Handled without a hop, with the notification read by reference during the post. Since it
  // builds widgets, it has to be posted from the main thread.
  on(NotificationName::diskFunctionEntranceJumpToAnotherVC, [this](const vc::Notification& n) { jumpToAnotherVC(n); });
  // The two mask handlers hop inside their own methods, so they are called directly here.
  on(NotificationName::sideBarAddMaskView, [this](const vc::Notification&) { sideBarAddMaskView(); });
  on(NotificationName::sideBarRemoveMaskView, [this](const vc::Notification&) { sideBarRemoveMaskView(); });
  on(NotificationName::startRefreshDiskLoading,
     [this](const vc::Notification&) { hop([this] { addRefreshDiskLoadingView(); }); });
  on(NotificationName::endRefreshDiskLoading,
     [this](const vc::Notification&) { hop([this] { removeRefreshDiskLoadingView(); }); });
  on(NotificationName::removeSideBarMenu, [this](const vc::Notification&) { hop([this] { removeRightClickMenu(); }); });
  on(NotificationName::showLoadingError, [this](const vc::Notification&) { hop([this] { showLoadingError(); }); });
  // Checks a flag first and hops only when a sheet is to be shown.
  on(NotificationName::foundBadDisk, [this](const vc::Notification&) { foundBadDisk(); });
  on(NotificationName::bitLockerNFSMoutFailed,
     [this](const vc::Notification&) { hop([this] { addUnlockBitLockerFailedTipsView(); }); });
  // The outline and its rows speak on the default centre.
  observers_.push_back(vc::NotificationCenter::defaultCenter().addObserver(
      NotificationName::leftMouseClickedMeunButtonInCell,
      [this](const vc::Notification& n) { hop([this, n] { leftMouseClickedMeunButtonInCell(n); }); }));
  observers_.push_back(SidebarRows::watchMenuButtons(*sideBarOutlineView_));
  // Lets eventFilter see the menu's Hide event, whichever way the menu was closed, and unmark its
  // row.
  sideBarRightClickMenu_->installEventFilter(this);
}

MainViewController::~MainViewController() {
  // Dropped first, so that no notification reaches a half-destroyed controller. The menu itself is
  // a member and outlives this body, hence its raw delegate pointer is cleared as well.
  observers_.clear();
  sideBarRightClickMenu_->sideBarRightClickMenuView()->delegate = nullptr;
}

// The English text is itself the lookup key, and the language is resolved on each call. A language
// change therefore only needs the texts to be asked for again.
QString MainViewController::text(const char* english) const {
  return localize(QString::fromUtf8(english), *app_.environment().defaults, vc::kit::Bundle::main());
}

// Posts the job with this object as its context, the way any handler that may be on another thread
// reaches the widgets.
void MainViewController::hop(std::function<void()> job) { vc::kit::postToMain(this, std::move(job)); }

// Creates the sidebar's widgets and their connections but sets no positions; layoutParts does that
// and relies on all of them being there.
void MainViewController::buildLeftColumn() {
  leftContainerView_ = new Column(hex(AppConstants::sidebarBgHex), this);
  leftContainerView_->setObjectName(QStringLiteral("leftContainerView"));
  systemCloseButton_ = new SystemCloseButton(leftContainerView_);
  systemMinimizeButton_ = new SystemControlButton(leftContainerView_);
  systemMinimizeButton_->setImageNames(QStringLiteral("icon_system_minimize_normal"),
                                       QStringLiteral("icon_system_minimize_hover"),
                                       QStringLiteral("icon_system_minimize_pressed"),
                                       QStringLiteral("icon_system_minimize_disable"));
  appNameLabel_ = new QLabel(leftContainerView_);
  appNameLabel_->setFont(sfProBoldFont(12));
  appNameLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(AppConstants::blackColorHex)));
  appNameLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  sideBarOutlineView_ = new SideBarOutlineView(leftContainerView_);
  sideBarOutlineView_->setObjectName(QStringLiteral("sideBarOutlineView"));
  model_ = new vc::kit::ItemTreeModel(sideBarOutlineView_);
  sideBarOutlineView_->setModel(model_);
  sideBarOutlineView_->setHeaderHidden(true);
  sideBarOutlineView_->setIndentation(0);
  sideBarOutlineView_->setRootIsDecorated(false);
  sideBarOutlineView_->setFrameShape(QFrame::NoFrame);
  sideBarOutlineView_->setFocusPolicy(Qt::NoFocus);
  sideBarOutlineView_->setMouseTracking(true);
  sideBarOutlineView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The sidebar's scroller: 10 points, no track, over nothing (rows end left of it).
  sideBarOutlineView_->setVerticalScroller(new TransparentScroller, SideBarScrollView::kVerticalScrollerWidth);
  sideBarOutlineView_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  sideBarOutlineView_->setStyleSheet(QStringLiteral("QTreeView { background: transparent; }"));
  sideBarOutlineView_->viewport()->setAutoFillBackground(false);
  // Rows stay expanded for good: indexOfItem counts every child as a visible row, so a collapsed
  // disk would shift all the row numbers after it.
  sideBarOutlineView_->setItemsExpandable(false);
  // The rows get a lookup by key instead of node pointers, because showTree replaces the nodes on
  // each refresh.
  SidebarRows::install(*sideBarOutlineView_, [this](const QString& key) { return nodeOfKey(key); });
  sideBarOutlineView_->setSideBarOutlineViewDelegate(this);
  connect(sideBarOutlineView_, &vc::kit::OutlineView::selectionDidChange, this,
          [this] { outlineViewSelectionDidChange(); });
  connect(sideBarOutlineView_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    // Rows below the visible part: the strip shows over the list's lower end.
    QScrollBar* bar = sideBarOutlineView_->verticalScrollBar();
    // With a range of 0 to 120 the strip shows at 119 and hides at 120, where the last row is
    // fully in view. The lambda uses the strip that is created just below, so the list must not
    // scroll before that.
    sidebarDiskListBottomMaskView_->setVisible(bar->value() < bar->maximum());
  });

  sidebarDiskListBottomMaskView_ = new SidebarDiskListBottomMaskView(leftContainerView_);
  // The strip lies over the lowest visible rows; without this attribute they could not be clicked
  // or hovered there.
  sidebarDiskListBottomMaskView_->setAttribute(Qt::WA_TransparentForMouseEvents);

  leftBottomContainerView_ = new QWidget(leftContainerView_);
  abilitiesLabel_ = new QLabel(leftBottomContainerView_);
  abilitiesLabel_->setFont(sfProFont(12));
  abilitiesLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(AppConstants::grayColorHex2)));
  cloneButton_ = new AbilityButton(leftBottomContainerView_);
  osInstallerButton_ = new AbilityButton(leftBottomContainerView_);
  speedTestButton_ = new AbilityButton(leftBottomContainerView_);
  duplicateFilesButton_ = new AbilityButton(leftBottomContainerView_);
  styleAbilityButton(cloneButton_, "icon_leftbar_clone_normal");
  styleAbilityButton(osInstallerButton_, "icon_leftbar_macos_normal");
  styleAbilityButton(speedTestButton_, "icon_leftbar_speed_normal");
  styleAbilityButton(duplicateFilesButton_, "icon_leftbar_pgr_normal");
}

// Gives a feature button its shared look and connects its click. The button passes itself along,
// so one handler serves all four and tells them apart by pointer.
void MainViewController::styleAbilityButton(AbilityButton* button, const char* image) {
  button->layer().setCornerRadius(AppConstants::radius6);
  button->imageName = QString::fromLatin1(image);
  const int side = int(AppConstants::abilityButtonImageWidth);
  button->imageSize = QSize(side, side);
  button->titleFont = sfProFont(13);
  button->titleColor = hex(AppConstants::blackColorHex);
  button->setNormalBackgroundColor(QColor(0, 0, 0, 0));
  button->setHighlightBackgroundColor(hex(AppConstants::sidebarCellSelectedBgHex));
  button->setLeftSpace(AppConstants::abilityButtonLeftSpace);
  button->setBetweenSpace(AppConstants::abilityButtonBetweenSpace);
  // Called by hand because the button is made in code and not loaded from a nib, and only after
  // the values above are set.
  button->awakeFromNib();
  connect(button, &QAbstractButton::clicked, this, [this, button] { bottomButtonClicked(button); });
}

// Places every part from the current size, so it can run any number of times. For a height of 720
// the bottom part starts at 514, the list spans 78 to 506 and the strip 442 to 498.
void MainViewController::layoutParts() {
  const int w = width(), h = height();
  leftContainerView_->setGeometry(0, 0, kSidebarWidth, h);
  rightContainerView_->setGeometry(kSidebarWidth, 0, std::max(0, w - kSidebarWidth), h);
  systemCloseButton_->setGeometry(18, 18, 14, 14);
  systemMinimizeButton_->setGeometry(38, 18, 14, 14);
  appNameLabel_->setGeometry(20, kTitleBar, kSidebarWidth - 40, 20);
  const int listTop = kTitleBar + 28;
  const int bottomTop = h - kBottomHeight;
  // The limit at 0 matters for a low window: at a height of 280 the sum would be 74 - 78 - 8 =
  // -12.
  sideBarOutlineView_->setGeometry(6, listTop, kSidebarWidth - 12, std::max(0, bottomTop - listTop - 8));
  leftBottomContainerView_->setGeometry(0, bottomTop, kSidebarWidth, kBottomHeight);
  // The strip: sidebar wide less 10, 56 high, 16 above the bottom part.
  sidebarDiskListBottomMaskView_->setGeometry(0, bottomTop - 16 - 56, kSidebarWidth - 10, 56);
  // The strip only works above the list, so its place in the stacking order is renewed along with
  // its position.
  sidebarDiskListBottomMaskView_->raise();
  abilitiesLabel_->setGeometry(20, 0, kSidebarWidth - 40, 24);
  int y = 30;
  for (AbilityButton* b : {cloneButton_, osInstallerButton_, speedTestButton_, duplicateFilesButton_}) {
    b->setGeometry(12, y, kSidebarWidth - 24, kAbilityHeight);
    // The buttons land at y = 30, 70, 110 and 150, in the order of the list above.
    y += kAbilityHeight + kAbilityGap;
  }
  // The covers follow the window only while they are shown; a hidden one gets its size when it is
  // added.
  if (isLaunchLoadingViewAdded_) launchLoadingView_->setGeometry(rect());
  if (refreshDiskLoadingVC_->isVisible()) refreshDiskLoadingVC_->setGeometry(rect());
  if (isMaskViewAdded_) sideBarMaskView_->setGeometry(leftContainerView_->rect());
}

void MainViewController::resizeEvent(QResizeEvent* event) {
  vc::kit::View::resizeEvent(event);
  layoutParts();
}

// ---- launch loading view and covers ------------------------------------------

void MainViewController::addLaunchLoadingView() {
  // Waits for the main thread and then shows the cover over the whole window. The flag makes a
  // repeated call harmless and tells layoutParts and retryReading that the first list is still
  // awaited.
  hop([this] {
    if (isLaunchLoadingViewAdded_) return;
    launchLoadingView_->setGeometry(rect());
    launchLoadingView_->show();
    launchLoadingView_->raise();
    isLaunchLoadingViewAdded_ = true;
  });
}

void MainViewController::removeLaunchLoadingView() {
  hop([this] {
    if (!isLaunchLoadingViewAdded_) return;
    launchLoadingView_->hide();
    isLaunchLoadingViewAdded_ = false;
  });
}

void MainViewController::sideBarAddMaskView() {
  // Covers the sidebar only. Calls are not counted: after two adds, one remove uncovers it again.
  // While the flag is set, showMenu opens no menu either.
  hop([this] {
    if (isMaskViewAdded_) return;
    sideBarMaskView_->setGeometry(leftContainerView_->rect());
    sideBarMaskView_->show();
    sideBarMaskView_->raise();
    isMaskViewAdded_ = true;
  });
}

void MainViewController::sideBarRemoveMaskView() {
  hop([this] {
    if (!isMaskViewAdded_) return;
    sideBarMaskView_->hide();
    isMaskViewAdded_ = false;
  });
}

// Keeps no flag of its own; layoutParts asks whether the view is visible. A second start before
// the end only renews the size and calls startAnimation again.
void MainViewController::addRefreshDiskLoadingView() {
  refreshDiskLoadingVC_->setGeometry(rect());
  refreshDiskLoadingVC_->show();
  refreshDiskLoadingVC_->raise();
  refreshDiskLoadingVC_->startAnimation();
}

void MainViewController::addUnlockBitLockerFailedTipsView() { UnlockBitLockerFailedTipsView::showIn(this); }

void MainViewController::removeRefreshDiskLoadingView() {
  refreshDiskLoadingVC_->stopAnimation();
  refreshDiskLoadingVC_->hide();
}

// ---- the disk list ------------------------------------------------------------

std::vector<HeaderModelPtr> MainViewController::latestTree() const {
  // The tree comes from one of three places: no holder gives an empty tree, a SidebarDataFetcher
  // gives the tree it has, and any other holder has its plain list converted here. Callers treat
  // an empty tree as nothing to show and keep the old one.
  const std::shared_ptr<DiskListHolder>& holder = app_.environment().diskList;
  if (!holder) return {};
  if (auto fetcher = std::dynamic_pointer_cast<SidebarDataFetcher>(holder)) return fetcher->getLatestDiskData();
  SidebarDataFetcher::DiskRecords records;
  // The header models share their disk records by pointer, so each entry of the list is copied
  // into a shared one first.
  for (const UIDiskEntry& d : holder->latestDiskList()) records.push_back(std::make_shared<const UIDiskEntry>(d));
  return SidebarDataFetcher::convertUIDiskEntriesToHeaderModels(records, app_.environment().defaults);
}

// The pointer leads into the map and is good only until the next showTree. Whoever needs the node
// longer copies it, as selectedItem_ does. An unknown key gives null.
const SidebarItem* MainViewController::nodeOfKey(const QString& key) const {
  auto it = nodesByKey_.find(key);
  return it == nodesByKey_.end() ? nullptr : &it->second;
}

// Replaces the list as a whole. The model items carry only keys and names, while the records stay
// in nodesByKey_, so map and model have to be filled from the same tree in the same call.
void MainViewController::showTree(std::vector<HeaderModelPtr> tree) {
  dataModelArray_ = std::move(tree);
  nodesByKey_.clear();
  std::vector<vc::kit::Item> items;
  for (const HeaderModelPtr& h : dataModelArray_) {
    const bool category = h->headerType == HeaderType::category;
    const QString key = itemKey(h);
    // If two entries produce the same key, emplace keeps the first one, and both rows then lead to
    // that node.
    nodesByKey_.emplace(key, h);
    vc::kit::Item item(key, h->headerName, QVariant(), category ? SidebarRows::category : SidebarRows::header,
                       category ? SidebarRows::kCategoryHeight : SidebarRows::kRowHeight, !category);
    for (const RowModelPtr& r : h->children) {
      const QString rowKey = itemKey(r);
      nodesByKey_.emplace(rowKey, r);
      item.children.emplace_back(rowKey, r->rowName, QVariant(), SidebarRows::volume, SidebarRows::kRowHeight, true);
    }
    items.push_back(std::move(item));
  }
  model_->setItems(std::move(items));
  // The invalid index stands for the root, so the whole new tree opens. The row numbers used by
  // selectRow and indexOfItem depend on it.
  sideBarOutlineView_->expandItem(QModelIndex(), true);
}

// Selecting the row that is already selected does nothing, so the screen on the right, and
// whatever was entered there, is not rebuilt.
void MainViewController::selectRow(int row) {
  if (sideBarOutlineView_->selectedRow() == row) return;
  sideBarOutlineView_->selectRow(row, false);
}

// Ends the loading state: fills the list, picks a first row and uncovers the window. With an empty
// tree it returns early and the loading view stays up.
void MainViewController::fetchedAllDisk() {
  std::vector<HeaderModelPtr> tree = latestTree();
  if (tree.empty()) return;  // the start-up read has posted "showLoadingError"
  if (QWidget* w = window(); w && w->isVisible()) w->activateWindow();
  showTree(std::move(tree));
  // Row 0 may be a category header, which has no screen, so row 1 is the default. Nothing is
  // selected while a feature screen is open, since a selection would replace it.
  if (!app_.environment().defaults->get(DefaultsKeys::isSelectedBottomList)) selectRow(1);
  removeLaunchLoadingView();
  // From here on foundBadDisk shows its sheet; before the first fill such notices are dropped.
  app_.environment().defaults->set(DefaultsKeys::isEnterMainVC, true);
}

// Refreshes the list while keeping the user's place. An empty tree changes nothing, and with a
// feature screen open only the list itself is renewed.
void MainViewController::diskChanged() {
  std::vector<HeaderModelPtr> tree = latestTree();
  if (tree.empty()) return;
  showTree(std::move(tree));
  if (app_.environment().defaults->get(DefaultsKeys::isSelectedBottomList)) return;
  removeRightClickMenu();
  // Looks up the earlier selection in the tree that showTree has just stored, since rows may have
  // moved. If a disk with two volumes appears above it, a volume that was in row 2 is now found in
  // row 5.
  selectRow(selectedItem_ ? indexOfItem(*selectedItem_, dataModelArray_) : 1);
  // When the row was still selected, selectRow did nothing and the page kept its old record; this
  // call catches a volume that changed behind it.
  refreshChangedVolumeScreen();
}

void MainViewController::refreshChangedVolumeScreen() {
  const int row = sideBarOutlineView_->selectedRow();
  if (row < 0 || !currentContentVC_ || currentContentVC_->diskType() != DiskType::volume) return;
  // Only the entrance page: a feature's steps keep their screen.
  if (currentContentVC_->currentChild() != currentContentVC_->diskFunctionEntranceVC()) return;
  // Goes from the row to its key and on to the new node. A disk header gives no row model, and the
  // method then ends without touching the page.
  const SidebarItem* node = nodeOfKey(sideBarOutlineView_->itemAtRow(row).data(vc::kit::ItemRole::Key).toString());
  const RowModelPtr* r = node ? std::get_if<RowModelPtr>(node) : nullptr;
  const std::shared_ptr<const UIVolumeEntry>& shown = currentContentVC_->volumeEntry();
  if (!r || !*r || !shown) return;
  // A volume whose file system, name or mount changed under the page (a
  // conversion, a format, an unlock or lock) gets a page over its new record.
  const UIVolumeEntry& now = *(*r)->volumeEntry;
  // Compares the values and not the pointers: a new read can bring new record objects for an
  // unchanged volume, and those must not cause a rebuild.
  if (shown->filesystemName == now.filesystemName && shown->volumeName == now.volumeName &&
      shown->mountStatus == now.mountStatus && shown->mountPoint == now.mountPoint)
    return;
  auto* screen = new DiskFunctionContainerViewController((*r)->volumeEntry, DiskType::volume, diskFunctionEnvironment());
  currentContentVC_ = screen;
  showScreen(screen);
  // Keeps the new node, so that the next refresh searches with the current name and identifier.
  selectedItem_ = *node;
}

void MainViewController::reloadSidebarDiskData() { diskChanged(); }

// Counts rows from top to bottom as the fully expanded list shows them. For a category, a disk
// with two volumes and another disk, the rows are 0, 1, 2 and 3, and 4. Name and identifier must
// both match, so an item whose displayed name changed is not found and row 1 is returned.
int MainViewController::indexOfItem(const SidebarItem& item, const std::vector<HeaderModelPtr>& tree) {
  const HeaderModelPtr* header = std::get_if<HeaderModelPtr>(&item);
  const RowModelPtr* row = std::get_if<RowModelPtr>(&item);
  int counter = 0;
  for (const HeaderModelPtr& h : tree) {
    if (header && *header && (*header)->headerName == h->headerName &&
        (*header)->diskEntry->diskIdentifier.value_or("") == h->diskEntry->diskIdentifier.value_or(""))
      return counter;
    ++counter;
    for (const RowModelPtr& r : h->children) {
      if (row && *row && (*row)->rowName == r->rowName &&
          (*row)->volumeEntry->diskIdentifier.value_or("") == r->volumeEntry->diskIdentifier.value_or(""))
        return counter;
      ++counter;
    }
  }
  return 1;
}

void MainViewController::showLoadingError() {
  launchLoadingView_->showErrorTips(true);
  // Retry first takes the error text away and starts reading after a short delay. The timer is
  // bound to this object, so it does not fire once the controller is gone.
  launchLoadingView_->retryButtonClickHandler = [this] {
    launchLoadingView_->showErrorTips(false);
    QTimer::singleShot(retryDelayMs_, this, [this] { retryReading(); });
  };
}

// Reads the disks on a background queue so that the window stays responsive. The delegate is
// captured as a plain pointer, which is why the job is wrapped in whileAlive; the controller is
// held through a QPointer.
void MainViewController::retryReading() {
  QPointer<MainViewController> self(this);
  AppDelegate* app = &app_;
  vc::Dispatch::global().async(app_.whileAlive([self, app] {
    // The model keeps what its last scan found, and its monitor waits a
    // minute between scans while there is no disk: scan again first, so a
    // Retry sees the disks that are there now.
    if (std::shared_ptr<DeviceModule> device = app->deviceModule()) device->GetAllDiskInfoResume();
    app->getDiskData();
    // The read hands its list to the fetcher on the main queue first; a list
    // with disks then ends the loading state as the first fill does.
    if (!self) return;
    vc::kit::postToMain(self, [self] {
      // Checked again on the main thread: the controller may have gone meanwhile, or a normal fill
      // may already have ended the loading state, and then a second fill is not needed.
      if (self && self->isLaunchLoadingViewAdded_) self->fetchedAllDisk();
    });
  }));
}

void MainViewController::foundBadDisk() {
  // Until the first list has been shown, the loading view is what reports read errors, so no sheet
  // is opened over it.
  if (!app_.environment().defaults->get(DefaultsKeys::isEnterMainVC)) return;
  hop([this] { showFoundBadDiskErrorAlert(); });
}

void MainViewController::showFoundBadDiskErrorAlert() {
  // One sheet at a time: repeated failures do not stack sheets.
  if (isBadDiskAlertShowing()) return;
  Defaults* defaults = app_.environment().defaults;
  // Set before the sheet is requested and cleared when it closes, to cover the time in which the
  // sheet is not up yet.
  badDiskAlertPending_ = true;
  QPointer<MainViewController> self(this);
  badDiskAlert_ = ShellErrorSheet::show(
      app_.environment().storyboard, app_.environment().dialogs, this,
      {QStringLiteral("icon_warning"), text("Reading error!"), text("An error occurred while reading disk information!"),
       text("Close")},
      [self, defaults] {
        // The defaults are captured separately because the sheet can close after the controller
        // has gone; the shared flag has to be cleared even then.
        defaults->set(DefaultsKeys::isAlertShowing, false);
        if (self) self->badDiskAlertPending_ = false;
      });
  defaults->set(DefaultsKeys::isAlertShowing, true);
}

// ---- window buttons and texts ----------------------------------------------------

void MainViewController::closeMainWindow() {
  if (app_.environment().defaults->get(DefaultsKeys::isTasking)) {
    // The application's quit decision: confirm, then stop the work, wait for
    // it and stop the NTFS write service before the process ends.
    app_.applicationShouldTerminate();
    return;
  }
  closeWindow();
}

void MainViewController::closeWindow() {
  // Asked before the window closes, while it still counts as showing. If it is the only one, the
  // Dock icon goes with it.
  WindowManager::shared().checkIfOnlyOneWindowShowing([](bool onlyOne) {
    if (onlyOne) Application::showDockIcon(false);
  });
  if (QWidget* w = window()) w->close();
}

void MainViewController::minimizeMainWindow() {
  if (QWidget* w = window()) w->showMinimized();
}

void MainViewController::changeTextDisplay() {
  appNameLabel_->setText(text("Tarnwick Volcraft"));
  abilitiesLabel_->setText(text("Abilities"));
  cloneButton_->setCustomTitle(text("Clone"));
  osInstallerButton_->setCustomTitle(text("macOS Installer Creator"));
  speedTestButton_->setCustomTitle(text("Speed Test"));
  duplicateFilesButton_->setCustomTitle(text("Duplicate files"));
  launchLoadingView_->changeTextDisplay();
}

// The list is fetched again as well, through diskChanged, because the names in the sidebar belong
// to the tree and not to the labels set here.
void MainViewController::languageChanged() {
  changeTextDisplay();
  reloadSidebarDiskData();
}

// ---- selection and feature buttons -------------------------------------------------

void MainViewController::showScreen(QWidget* screen) {
  // Deletion is deferred because the call can come from a control inside the screen being
  // replaced, which must survive its own click handler. Until the event loop deletes the old
  // screens, the next loop keeps them out of sight. The new screen gets its parent after both
  // loops, so they cannot catch it, and from then on the container owns it.
  for (QWidget* child : rightContainerView_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->deleteLater();
  for (QWidget* child : rightContainerView_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->hide();
  screen->setParent(rightContainerView_);
  screen->show();
}

// Gives up the parameters a clone screen has registered with the task module under the stored id;
// 0 means there are none. The id is reset at the end, so a second call does nothing.
void MainViewController::releaseCloneDisks() {
  Defaults* defaults = app_.environment().defaults;
  const uint64_t cloneTask = defaults->get(DefaultsKeys::cloneModuleTaskId);
  if (cloneTask == 0) return;
  if (TaskModule* tasks = app_.taskModule()) tasks->RemoveTaskParameterById(cloneTask, "");
  defaults->set(DefaultsKeys::cloneModuleTaskId, uint64_t(0));
}

// Every selected row ends here, whether by click or by selectRow. It builds the matching screen,
// then records the selection and clears what belonged to a feature button.
void MainViewController::outlineViewSelectionDidChange() {
  const int row = sideBarOutlineView_->selectedRow();
  // Deselecting a row, as bottomButtonClicked does, leaves no selected row; the feature screen
  // must then stay as it is.
  if (row < 0) return;
  const SidebarItem* node = nodeOfKey(sideBarOutlineView_->itemAtRow(row).data(vc::kit::ItemRole::Key).toString());
  if (!node) return;
  if (const auto* h = std::get_if<HeaderModelPtr>(node)) {
    if ((*h)->headerType == HeaderType::category) return;
    auto* screen = new DiskFunctionContainerViewController((*h)->diskEntry, DiskType::disk, diskFunctionEnvironment());
    currentContentVC_ = screen;
    showScreen(screen);
    HomeInfo::sendClickDiskItem((*h)->diskEntry->isExternal ? "external disk" : "internal disk");
  } else {
    const RowModelPtr& r = std::get<RowModelPtr>(*node);
    auto* screen =
        new DiskFunctionContainerViewController(r->volumeEntry, DiskType::volume, diskFunctionEnvironment());
    currentContentVC_ = screen;
    showScreen(screen);
    HomeInfo::sendClickDiskItem(r->volumeEntry->isExternal ? "external volume" : "internal volume");
  }
  // Stored as a copy that shares the record, because the node pointer is lost when showTree clears
  // the map.
  selectedItem_ = *node;
  for (AbilityButton* b : {cloneButton_, osInstallerButton_, speedTestButton_, duplicateFilesButton_})
    b->setState(false);
  Defaults* defaults = app_.environment().defaults;
  // Marks the sidebar as the active side again, so that later disk changes may move the selection
  // and refresh the page.
  defaults->set(DefaultsKeys::isSelectedBottomList, false);
  defaults->set(DefaultsKeys::isSelectedDisk, false);
  sideBarRightClickMenu_->hide();
  releaseCloneDisks();
}

// Collects the services anew for each screen. The task module can still be null early on, as it
// comes up after the window, so a screen made later may get one that an earlier screen did not.
DiskFunctionEnvironment MainViewController::diskFunctionEnvironment() const {
  DiskFunctionEnvironment env;
  const AppEnvironment& app = app_.environment();
  env.center = app.center;
  env.defaults = app.defaults;
  env.storyboard = app.storyboard;
  env.taskModule = app_.taskModule();
  env.diskList = app.diskList;
  env.deviceModule = app_.deviceModuleSource();
  return env;
}

// Serves both the clone and the disk wiper screen. The fetcher is null when the disk list holder
// is of another type.
CloneScreenEnvironment MainViewController::cloneScreenEnvironment() const {
  CloneScreenEnvironment env;
  const AppEnvironment& app = app_.environment();
  env.center = app.center;
  env.defaults = app.defaults;
  env.taskModule = app_.taskModule();
  env.fetcher = std::dynamic_pointer_cast<SidebarDataFetcher>(app.diskList);
  env.deviceModule = app_.deviceModuleSource();
  return env;
}

QWidget* MainViewController::makeSpeedTestPage() {
  const AppEnvironment& app = app_.environment();
  SpeedTestEnvironment env;
  env.center = app.center;
  env.defaults = app.defaults;
  std::shared_ptr<DiskListHolder> holder = app.diskList;
  // Captures the holder itself and not its list, so each call returns the latest disks and the
  // holder lives as long as the page may ask. Without a holder the list is empty.
  env.diskList = [holder] { return holder ? holder->latestDiskList() : DiskListHolder::DiskList{}; };
  env.deviceModule = app_.deviceModuleSource();
  return new SpeedTestViewController(env);
}

QWidget* MainViewController::makeInstallerMaker() {
  const AppEnvironment& app = app_.environment();
  OSInstallerScreenEnvironment env;
  env.center = app.center;
  env.defaults = app.defaults;
  env.taskModule = app_.taskModule();
  env.disks = app.diskList;
  env.products = app.installerList;
  env.deviceModule = app_.deviceModuleSource();
  AppDelegate* delegate = &app_;
  // The page can ask for the product list at any later time, so the plain delegate pointer is
  // wrapped in whileAlive here too.
  env.reloadProducts = app_.whileAlive([delegate] { delegate->getOSList(); });
  return new OSInstallerContainerViewController(env);
}

// Opens a feature screen for one of the four buttons. It is also called directly by
// jumpToAnotherVC, so a jump clears the row and highlights the button just as a click does.
void MainViewController::bottomButtonClicked(AbilityButton* sender) {
  Defaults* defaults = app_.environment().defaults;
  const int selected = sideBarOutlineView_->selectedRow();
  if (selected >= 0) {
    sideBarOutlineView_->deselectRow(selected);
    // Needed only when a row was selected: going from one feature button to another finds no row,
    // and the flag is still set from the first one.
    defaults->set(DefaultsKeys::isSelectedBottomList, true);
  }
  struct Feature {
    AbilityButton* button;
    const char* title;
  };
  const Feature features[] = {{cloneButton_, "Clone"},
                              {osInstallerButton_, "macOS Installer Creator"},
                              {speedTestButton_, "Speed Test"},
                              {duplicateFilesButton_, "Duplicate files"}};
  const Feature* match = nullptr;
  for (const Feature& f : features)
    if (f.button == sender) match = &f;
  if (!match) return;
  // Exactly one button is highlighted afterwards, since every other one is switched off in the
  // same pass.
  for (const Feature& f : features) f.button->setState(f.button == sender);
  if (sender != cloneButton_) defaults->set(DefaultsKeys::isSelectedDisk, false);
  sideBarRightClickMenu_->hide();
  if (sender == cloneButton_) {
    showScreen(new CloneContainerViewController(cloneScreenEnvironment()));
  } else if (sender == osInstallerButton_) {
    showScreen(makeInstallerMaker());
  } else if (sender == speedTestButton_) {
    showScreen(makeSpeedTestPage());
  } else if (sender == duplicateFilesButton_) {
    showScreen(new DuplicateFilesViewController(nullptr, defaults, app_.environment().remoteConfig));
  } else {
    showScreen(new FeatureScreen(text(match->title)));
  }
  releaseCloneDisks();
  if (sender == cloneButton_) HomeInfo::sendClickTabClone();
  if (sender == osInstallerButton_) HomeInfo::sendClickTabInstallerCreator();
}

// Opens the feature that a disk page asks for. The type may arrive as a std::string or a QString,
// so both are tried; a missing or unknown value is ignored.
void MainViewController::jumpToAnotherVC(const vc::Notification& notification) {
  const std::string* raw = notification.get<std::string>(UserInfoKey::diskFunctionEntranceTypeKey);
  const QString* rawText = notification.get<QString>(UserInfoKey::diskFunctionEntranceTypeKey);
  std::optional<DiskFunctionEntranceType> type;
  if (raw) type = fromRawValue<DiskFunctionEntranceType>(*raw);
  else if (rawText) type = fromRawValue<DiskFunctionEntranceType>(rawText->toStdString());
  if (!type) return;
  switch (*type) {
    case DiskFunctionEntranceType::cloneOS:
    case DiskFunctionEntranceType::cloneDisk: bottomButtonClicked(cloneButton_); break;
    case DiskFunctionEntranceType::speedTest: bottomButtonClicked(speedTestButton_); break;
    // The wiper has no button in the sidebar, so its screen is shown directly and the row
    // selection stays.
    case DiskFunctionEntranceType::diskWiper: showScreen(new DiskWipperContainerViewController(cloneScreenEnvironment())); break;
    // Handled by a system application; the current screen stays in place.
    case DiskFunctionEntranceType::resizeContainer:
      Application::openAppWithBundleIdentifier(QString::fromLatin1(AppConstants::diskUtilityBundleId));
      break;
    case DiskFunctionEntranceType::diskHealth: {
      const UIDiskEntry* disk = notification.get<UIDiskEntry>(UserInfoKey::diskHealthCurrentDiskEntryKey);
      // The entry belongs to the notification, so it is copied. Without one the sheet still opens,
      // with no disk chosen.
      showDiskHealth(disk ? std::optional<UIDiskEntry>(*disk) : std::nullopt);
      break;
    }
    default: break;
  }
}

void MainViewController::showDiskHealth(const std::optional<UIDiskEntry>& disk) {
  DiskHealthEnvironment env;
  const AppEnvironment& app = app_.environment();
  env.center = app.center;
  env.defaults = app.defaults;
  // Holds the list by shared pointer, so the sheet can ask for disks independently of this
  // controller. Without a holder the function stays unset.
  if (std::shared_ptr<DiskListHolder> list = app.diskList) env.sidebarDisks = [list] { return list->latestDiskList(); };
  // Read by the sheet's checks on its worker, which may run after the sheet
  // and the delegate have gone: the device model is held, weakly, not reached
  // through the delegate.
  std::weak_ptr<DeviceModule> model = app_.deviceModule();
  env.runningOSVolume = [model] {
    const std::shared_ptr<DeviceModule> device = model.lock();
    return device ? device->GetRuningOSVolume() : std::nullopt;
  };
  AppDelegate* delegate = &app_;
  auto showGuide = [](QWidget* window) {
    // The cast gives null for no window or for one of another class, and the guide is then simply
    // not shown.
    if (auto* dialog = qobject_cast<DialogWindowController*>(window)) dialog->showAtCenter();
  };
  env.showSettingGuide1 = [delegate, showGuide] { showGuide(delegate->settingGuide1WindowController()); };
  env.showSettingGuide2 = [delegate, showGuide] { showGuide(delegate->settingGuide2WindowController()); };
  auto* sheet = new DiskHealthViewController(env);
  sheet->setCurrentDiskEntry(disk);
  SheetPresenter::shared().present(sheet, this);
}

// ---- the right-click menu ----------------------------------------------------------

void MainViewController::removeRightClickMenu() { sideBarRightClickMenu_->hide(); }

void MainViewController::rightMouseClickedRowView(QPointF screenPoint, int index) {
  if (index < 0) return;
  showMenu(screenPoint, index);
}

void MainViewController::leftMouseClickedSideBarOutline() { removeRightClickMenu(); }

// The menu button in a row sends its screen position and row number. If either is missing or the
// row is negative, nothing opens; otherwise it takes the same path as a right click.
void MainViewController::leftMouseClickedMeunButtonInCell(const vc::Notification& notification) {
  const QPointF* point = notification.get<QPointF>(UserInfoKey::screenPointKey);
  const int* row = notification.get<int>(UserInfoKey::rowViewIndexKey);
  if (!point || !row || *row < 0) return;
  showMenu(*point, *row);
}

// Returns null while there is no task module, and each later call tries again. Once made, the
// object is kept for the controller's lifetime along with the task module reference it was given.
DiskMenuOperations* MainViewController::operations() {
  // Made on first use: the task module comes up after the window.
  TaskModule* tasks = app_.taskModule();
  if (!operations_ && tasks) {
    operations_ = std::make_unique<DiskMenuOperations>(
        this, *tasks, SheetPresenter::shared(), [this](const UIVolumeEntry& volume) {
          // The device model is asked for on each call and not stored. No model or no answer gives
          // an empty list of file systems.
          const std::shared_ptr<DeviceModule> device = app_.deviceModule();
          if (!device) return std::vector<UIFileSystemInfo>{};
          return device->GetPhyDiskSchemaByVolumeId(volume.diskIdentifier.value_or(std::string()))
              .value_or(std::vector<UIFileSystemInfo>{});
        });
    operations_->setNotificationCenter(app_.environment().center);
  }
  return operations_.get();
}

// Goes from row to key to node, picks the items for a disk or a volume and opens the menu.
// Categories have no menu, and none opens while the sidebar is covered.
void MainViewController::showMenu(QPointF screenPoint, int rowViewIndex) {
  const QModelIndex index = sideBarOutlineView_->itemAtRow(rowViewIndex);
  if (!index.isValid()) return;
  const SidebarItem* node = nodeOfKey(index.data(vc::kit::ItemRole::Key).toString());
  if (!node || isMaskViewAdded_) return;
  std::vector<RightMenuModel> items;
  if (const auto* h = std::get_if<HeaderModelPtr>(node)) {
    if ((*h)->headerType == HeaderType::category) return;
    items = headerRightMenuItemArray(*h);
  } else {
    items = rowRightMenuItemArray(std::get<RowModelPtr>(*node));
  }
  // A disk that a running task uses offers its items dimmed.
  if (TaskModule* tasks = app_.taskModule()) {
    const auto* h = std::get_if<HeaderModelPtr>(node);
    const std::string disk = h ? (*h)->diskEntry->diskIdentifier.value_or(std::string())
                               : std::get<RowModelPtr>(*node)->volumeEntry->diskIdentifier.value_or(std::string());
    // Reduces a volume to its whole disk, as the task module is asked about whole disks. Searching
    // from position 4 skips the "s" in "disk": "disk2s1" finds it at 5 and gives "disk2", while
    // "disk2" finds none and stays whole. An empty identifier stays empty and skips the check.
    const std::string whole = disk.substr(0, disk.find('s', 4));
    if (!whole.empty() && tasks->DiskIsBusy(whole)) {
      for (auto& item : items) item.enabled = false;
    }
  }
  // Closing the earlier menu first lets its Hide event remove the old row mark before the new row
  // is marked below.
  sideBarRightClickMenu_->hide();
  sideBarRightClickMenu_->sideBarRightClickMenuView()->delegate = this;
  sideBarRightClickMenu_->show(screenPoint.toPoint(), std::move(items));
  // The mark is removed by the menu's Hide event, so a row marked for a menu that never opened
  // would stay marked.
  if (sideBarRightClickMenu_->isVisible())
    SidebarRows::setMenuRow(*sideBarOutlineView_, index.data(vc::kit::ItemRole::Key).toString());
}

// Turns a menu choice into an operation. The report name also serves as the filter: a disk knows
// only eject, a volume the five actions below, and any other combination leaves it null and starts
// nothing.
void MainViewController::clickedSideBarMenuView(SideBarRightClickMenuView*, const SidebarItem& diskItem,
                                                SideBarRightClickMenuActionType actionType) {
  using A = SideBarRightClickMenuActionType;
  const char* report = nullptr;
  if (std::holds_alternative<HeaderModelPtr>(diskItem)) {
    if (actionType == A::eject) report = "eject_disk";
  } else {
    switch (actionType) {
      case A::open: report = "open_vol"; break;
      case A::mount: report = "mount"; break;
      case A::umount: report = "umount_vol"; break;
      case A::rename: report = "rename_vol"; break;
      case A::format: report = "format"; break;
      default: break;
    }
  }
  if (report) HomeInfo::sendClickMenuInfo(report);
  sideBarRightClickMenu_->hide();
  // Comes after the report, so a click is counted even when the task module is not up and nothing
  // can run.
  DiskMenuOperations* ops = operations();
  if (!report || !ops) return;
  if (const auto* h = std::get_if<HeaderModelPtr>(&diskItem)) {
    std::vector<std::string> volumes;
    // One entry per volume row, in order; a volume without an identifier adds an empty string.
    for (const auto& row : (*h)->children) volumes.push_back(row->volumeEntry->diskIdentifier.value_or(std::string()));
    ops->clickedDiskItem(*(*h)->diskEntry, volumes, actionType);
  } else {
    ops->clickedVolumeItem(*std::get<RowModelPtr>(diskItem)->volumeEntry, actionType);
  }
}

void MainViewController::mousePressEvent(QMouseEvent* event) {
  vc::kit::View::mousePressEvent(event);
  // The menu is a window of its own, so its geometry is in screen coordinates and is compared with
  // the global position. A press inside it leaves it open.
  if (!sideBarRightClickMenu_->geometry().contains(event->globalPosition().toPoint())) removeRightClickMenu();
}

// Only watches: both branches fall through to the base class, so no event is swallowed.
bool MainViewController::eventFilter(QObject* watched, QEvent* event) {
  // The row stays marked exactly while its menu is open.
  if (watched == sideBarRightClickMenu_.get() && event->type() == QEvent::Hide)
    SidebarRows::setMenuRow(*sideBarOutlineView_, QString());
  if (watched == window() && event->type() == QEvent::WindowDeactivate) {
    // The main window resigned key: the menu closes, unless the menu panel
    // itself took the activation (a window manager may hand it over).
    hop([this] {
      QWidget* active = QApplication::activeWindow();
      if (active != window() && active != sideBarRightClickMenu_.get()) removeRightClickMenu();
    });
  }
  return vc::kit::View::eventFilter(watched, event);
}
