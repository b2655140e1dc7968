/*
 * Builds the window's widgets once, places them by plain arithmetic and keeps their texts in the
 * current language. The constructor fills in the environment, builds the views and then sets the
 * texts, an order the later steps depend on. Resizing goes through layoutViews, which also runs
 * when the footer appears or goes, because the list's height depends on it. The side panels lie
 * over the list and treemap areas, so showing one means making it visible and raising it. The
 * loading and error screens are created on demand and may be null here.
 */
#include "ViewController/SpaceAnalyze/Result/VC/SpaceAnalyzeViewController.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "Shared/AppConstants.h"
#include "Shared/Defaults.h"
#include "Shared/NotificationNames.h"
#include "Extension/AttributedText.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Kit/QtMainQueue.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "Platform/Workspace.h"
#include "View/CustomProgressView.h"
#include "View/HighLightButton.h"
#include "View/SystemCloseButton.h"
#include "View/TaskStopAnimationView.h"
#include "ViewController/SpaceAnalyze/Error/SpaceAnalyzeErrorViewController.h"
#include "ViewController/SpaceAnalyze/Loading/SpaceAnalyzeLoadingViewController.h"
#include "ViewController/SpaceAnalyze/Result/VC/SpaceAnalyzePathControl.h"
#include "ViewController/SpaceAnalyze/Result/View/SpaceAnalyzeLook.h"
#include "ViewController/SpaceAnalyze/Result/View/SpaceAnalyzePanels.h"
#include "ViewController/SpaceAnalyze/Result/View/SpaceAnalyzeTableView.h"
#include "ViewController/SpaceAnalyze/Result/View/TreeMapView.h"

using SpaceAnalyzeLook::hex;

namespace {

// A plain view with a background colour.
class FilledView : public QWidget {
 public:
  FilledView(const QColor& color, QWidget* parent) : QWidget(parent), color_(color) {}

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

 private:
  QColor color_;
};

// The kind is the middle of the image names: "minimize" gives icon_system_minimize_normal, and
// likewise for hover, pressed and disable.
SystemControlButton* titleBarButton(const char* kind, QWidget* parent) {
  auto* button = new SystemControlButton(parent);
  const QString base = QStringLiteral("icon_system_%1_").arg(QLatin1String(kind));
  button->setImageNames(base + QStringLiteral("normal"), base + QStringLiteral("hover"), base + QStringLiteral("pressed"),
                        base + QStringLiteral("disable"));
  return button;
}

}  // namespace

SpaceAnalyzeViewController::SpaceAnalyzeViewController(SpaceAnalyzeEnvironment env, QWidget* parent)
    : QWidget(parent), env_(std::move(env)) {
  // Null pointers are replaced by the shared objects here, so the other methods use them without a
  // test. The functions in the environment may stay empty and are tested where they are called.
  if (!env_.tasks) env_.tasks = &TaskModule::sharedInstance();
  if (!env_.defaults) env_.defaults = &Defaults::standard();
  if (!env_.center) env_.center = &vc::NotificationCenter::defaultCenter();
  if (!env_.workspace) env_.workspace = &vc::Workspace::shared();
  setObjectName(QStringLiteral("SpaceAnalyzeViewController"));
  setMinimumSize(kMinWidth, kMinHeight);
  // Must come before changeTextDisplay, which uses the menu and the empty panels without testing
  // them for null.
  buildViews();
  changeTextDisplay();
  QPointer<SpaceAnalyzeViewController> self(this);
  observers_.push_back(env_.center->addObserver(NotificationName::languageChanged, [self](const vc::Notification&) {
    // The texts are changed on the main queue, whichever thread posts the notification. The
    // guarded pointer is tested when the step runs, since the window may have gone in between.
    vc::kit::postToApplication([self] {
      if (self) self->languageChanged();
    });
  }));
}

// Scan is incomplete in this file. The shared_ptr can still free it, because it took its deleter
// where the record was made.
SpaceAnalyzeViewController::~SpaceAnalyzeViewController() = default;

// Creates the widgets without positions; layoutViews gives them their places. Siblings created
// later lie above earlier ones until one is raised.
void SpaceAnalyzeViewController::buildViews() {
  topBgView_ = new FilledView(Qt::white, this);
  topBgView_->setObjectName(QStringLiteral("topBgView"));
  topBgView_->installEventFilter(this);  // a double click zooms the window
  systemCloseButton_ = new SystemCloseButton(topBgView_);
  systemMinimizeButton_ = titleBarButton("minimize", topBgView_);
  systemZoomButton_ = titleBarButton("zoom", topBgView_);
  systemCloseButton_->onClick = [this] { closeButtonClicked(); };
  systemMinimizeButton_->onClick = [this] { window()->showMinimized(); };
  systemZoomButton_->onClick = [this] { window()->isMaximized() ? window()->showNormal() : window()->showMaximized(); };
  pathControl_ = new SpaceAnalyzePathControl(topBgView_);
  connect(pathControl_, &SpaceAnalyzePathControl::itemClicked, this, &SpaceAnalyzeViewController::pathControlClicked);

  leftContainerView_ = new FilledView(hex("#FAFBFB"), this);
  leftContainerView_->setObjectName(QStringLiteral("leftContainerView"));
  tableView_ = new SpaceAnalyzeTableView(leftContainerView_);
  // Tied to the selection model the table has now. A later setModel would give the table a new one
  // and leave this connection behind.
  connect(tableView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &SpaceAnalyzeViewController::tableSelectionChanged);
  connect(tableView_, &SpaceAnalyzeTableView::doubleClickedRow, this, &SpaceAnalyzeViewController::tableRowDoubleClicked);
  tableMenu_ = new QMenu(this);
  tableMenu_->addAction(localize("Show in Finder"), this, &SpaceAnalyzeViewController::showTableViewFileInFinder);
  tableView_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tableView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const QModelIndex index = tableView_->indexAt(at);
    // A click below the last row hits no index and opens no menu.
    if (!index.isValid()) return;
    // Makes the clicked row current before the menu opens, so its action applies to that row and
    // not to an earlier selection.
    tableView_->setCurrentIndex(index);
    // The position of a scroll area's menu request is in viewport coordinates, so it is mapped
    // from the viewport and not from the table.
    tableMenu_->popup(tableView_->viewport()->mapToGlobal(at));
  });

  messageView_ = new FilledView(hex("#F4F4F4"), this);
  messageView_->setObjectName(QStringLiteral("messageView"));
  folderNameLabel_ = SpaceAnalyzeLook::label(messageView_, sfProBoldFont(12), hex(AppConstants::blackColorHex));
  folderInfoLabel_ = SpaceAnalyzeLook::label(messageView_, sfProFont(12), hex(AppConstants::blackColorHex), Qt::AlignRight);
  folderNameLabel_->hide();
  folderInfoLabel_->hide();
  rightContainerView_ = new QWidget(this);
  rightContainerView_->setObjectName(QStringLiteral("rightContainerView"));

  remainingFileInfoView_ = new RemainingFileInfoView(leftContainerView_);
  singleFileDetailInfoView_ = new SingleFileDetailInfoView(this);
  rightEmptyInfoView_ = new EmptyInfoView(this);
  rightEmptyInfoView_->setObjectName(QStringLiteral("rightEmptyInfoView"));
  wholeEmptyInfoView_ = new EmptyInfoView(this);
  wholeEmptyInfoView_->setObjectName(QStringLiteral("wholeEmptyInfoView"));
  // Child widgets would appear together with the window, so the panels are hidden until their
  // isShow method is called.
  for (QWidget* panel : std::initializer_list<QWidget*>{remainingFileInfoView_, singleFileDetailInfoView_,
                                                       rightEmptyInfoView_, wholeEmptyInfoView_})
    panel->hide();
  taskStopAnimationView_ = new TaskStopAnimationView(this);
  taskStopAnimationView_->hide();
}

void SpaceAnalyzeViewController::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Qt::white); }

void SpaceAnalyzeViewController::resizeEvent(QResizeEvent*) { layoutViews(); }

QRect SpaceAnalyzeViewController::rightPanelRect() const {
  // At the minimum size of 1200 by 720 the top is 48 + 44 + 16 = 108, and the panel is 748 wide
  // and 596 high, starting at x 436.
  const int top = int(kTopMargin) + kHeaderHeight + kPanelInset;
  return QRect(kLeftWidth + kPanelInset, top, width() - kLeftWidth - 2 * kPanelInset, height() - top - kPanelInset);
}

void SpaceAnalyzeViewController::layoutViews() {
  const int top = int(kTopMargin);
  topBgView_->setGeometry(0, 0, width(), top);
  systemCloseButton_->setGeometry(18, 18, 12, 12);
  systemMinimizeButton_->setGeometry(38, 18, 12, 12);
  systemZoomButton_->setGeometry(58, 18, 12, 12);
  refreshPathControlConstraint();
  leftContainerView_->setGeometry(0, top, kLeftWidth, height() - top);
  // The constant is -5 without the footer, so the list runs 5 pixels past the container's edge.
  // With the footer it is 35: in a container 672 high the list ends at 637 and the footer starts
  // at 632, overlapping it by 5.
  const int listBottom = leftContainerView_->height() - int(tableViewBottomConstant_);
  tableView_->setGeometry(0, 8, kLeftWidth, listBottom - 8);
  remainingFileInfoView_->setGeometry(0, leftContainerView_->height() - int(kRemainingFileInfoViewHeight), kLeftWidth,
                                      int(kRemainingFileInfoViewHeight));
  messageView_->setGeometry(kLeftWidth, top, width() - kLeftWidth, kHeaderHeight);
  // Three insets are taken off, for left, middle and right: a header 780 wide gives two labels of
  // 366, at x 16 and x 398.
  const int half = (messageView_->width() - 3 * kPanelInset) / 2;
  folderNameLabel_->setGeometry(kPanelInset, 0, half, kHeaderHeight);
  folderInfoLabel_->setGeometry(2 * kPanelInset + half, 0, half, kHeaderHeight);
  rightContainerView_->setGeometry(rightPanelRect());
  // Five pixels larger on each side than the treemap's container, so a panel shown on top hides it
  // completely, edges included.
  const QRect cover = rightPanelRect().adjusted(-5, -5, 5, 5);
  singleFileDetailInfoView_->setGeometry(cover);
  rightEmptyInfoView_->setGeometry(cover);
  wholeEmptyInfoView_->setGeometry(0, top + 1, width(), height() - top - 1);
  const QRect screen(0, top, width(), height() - top);
  if (loadingVC_) loadingVC_->setGeometry(screen);
  if (errorVC_) errorVC_->setGeometry(screen);
  // Comes last, when the container already has its new rectangle; the tiles are laid out again
  // from the stored items.
  updateTreeMapViewsLayout(treeMapViewItems_);
}

// The path bar is as wide as its items need, never wider than the view less 108.
void SpaceAnalyzeViewController::refreshPathControlConstraint() {
  // At a width of 1200 the bar may take up to 1092. Below 108 this turns negative, which the max
  // in the geometry call cuts to 0.
  const int available = width() - kPathControlSpare;
  const int total = pathControl_->itemsWidth();
  pathControl_->setGeometry(kPathControlLeft, 12, std::max(0, total > available ? available : total), 24);
}

void SpaceAnalyzeViewController::isShowPathControl(bool show) { pathControl_->setVisible(show); }

void SpaceAnalyzeViewController::isShowRemainingFileInfoView(bool show) {
  remainingFileInfoView_->setVisible(show);
  // The list reaches a few pixels under the footer, so the footer has to be on top.
  if (show) remainingFileInfoView_->raise();
  tableViewBottomConstant_ = show ? kRemainingFileInfoViewHeight - 5 : -5;
  layoutViews();
}

void SpaceAnalyzeViewController::isShowSingleFileDetailInfoView(bool show) {
  singleFileDetailInfoView_->setVisible(show);
  if (show) singleFileDetailInfoView_->raise();
}

void SpaceAnalyzeViewController::isShowRightEmptyInfoView(bool show) {
  rightEmptyInfoView_->setVisible(show);
  if (!show) return;
  rightEmptyInfoView_->raise();
  // Set at each showing, because changeTextDisplay skips the panel while it is hidden and the
  // language may have changed since.
  rightEmptyInfoView_->titleLabel()->setText(localize("No files"));
}

void SpaceAnalyzeViewController::isShowWholeEmptyInfoView(bool show) {
  wholeEmptyInfoView_->setVisible(show);
  if (!show) return;
  wholeEmptyInfoView_->raise();
  wholeEmptyInfoView_->titleLabel()->setText(localize("No files"));
}

bool SpaceAnalyzeViewController::eventFilter(QObject* watched, QEvent* event) {
  // The type is tested before the cast, since only a mouse event may be read as QMouseEvent.
  // Returning true ends the event here.
  if (watched == topBgView_ && event->type() == QEvent::MouseButtonDblClick &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    window()->isMaximized() ? window()->showNormal() : window()->showMaximized();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void SpaceAnalyzeViewController::setMessageText() {
  if (!loadingVC_) return;
  const QString name = volumeEntry_ ? QString::fromStdString(volumeEntry_->volumeName.value_or(std::string())) : QString();
  // The name is put in after the translation, so the format is looked up by its fixed text and may
  // place the name anywhere. Without a volume name it is filled with nothing.
  const QString whole = localize("We are analyzing the space usage of volume %@").replace(QStringLiteral("%@"), name);
  setAttributedString(loadingVC_->messageLabel(), whole, sfProFont(13), hex(AppConstants::blackColorHex),
                      {{QStringLiteral("#"), sfProBoldFont(13), hex(AppConstants::blackColorHex)}});
}

// Also runs from the constructor, when neither the loading nor the error screen exists yet.
// Screens and panels that are not visible are passed over.
void SpaceAnalyzeViewController::changeTextDisplay() {
  if (loadingVC_ && loadingVC_->isVisible()) {
    loadingVC_->setupUI();
    setMessageText();
  }
  if (errorVC_ && errorVC_->isVisible()) errorVC_->changeTextDisplay();
  // Relies on "Show in Finder" being the menu's first action; the test guards first(), which needs
  // a list that is not empty.
  if (!tableMenu_->actions().isEmpty()) tableMenu_->actions().first()->setText(localize("Show in Finder"));
  if (rightEmptyInfoView_->isVisible()) rightEmptyInfoView_->titleLabel()->setText(localize("No files"));
  if (wholeEmptyInfoView_->isVisible()) wholeEmptyInfoView_->titleLabel()->setText(localize("No files"));
}
