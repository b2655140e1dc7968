#include "ViewController/Main/Top/Child/DiskFunctionEntrance/DiskFunctionEntranceViewController.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QThread>

#include <mutex>

#include "Shared/Defaults.h"
#include "Shared/NotificationNames.h"
#include "Extension/Localize.h"
#include "FuncLayer/LibDiskHealth/DiskHealthCore.h"
#include "Kit/Bundle.h"
#include "Kit/Nib.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceFeatureDrivers.h"
#include "ViewController/Alert/AlertViewController.h"

DiskFunctionEntranceViewController::DiskFunctionEntranceViewController(std::optional<DiskType> diskType,
                                                                       const DiskFunctionEnvironment& environment,
                                                                       QWidget* parent)
    : vc::kit::View(parent), env_(environment.resolved()), diskType_(diskType), guard_(std::make_shared<Guard>(this)) {
  setObjectName(QStringLiteral("DiskFunctionEntranceViewController"));
  diskHealthCore_ = env_.makeHealthCore();
  buildViews();
}

DiskFunctionEntranceViewController::DiskFunctionEntranceViewController(std::shared_ptr<const UIDiskEntry> diskEntry,
                                                                       DiskType diskType,
                                                                       const DiskFunctionEnvironment& environment,
                                                                       QWidget* parent)
    : DiskFunctionEntranceViewController(std::optional<DiskType>(diskType), environment, parent) {
  diskEntry_ = std::move(diskEntry);
  viewDidLoad();
}

DiskFunctionEntranceViewController::DiskFunctionEntranceViewController(
    std::shared_ptr<const UIVolumeEntry> volumeEntry, DiskType diskType, const DiskFunctionEnvironment& environment,
    QWidget* parent)
    : DiskFunctionEntranceViewController(std::optional<DiskType>(diskType), environment, parent) {
  volumeEntry_ = std::move(volumeEntry);
  viewDidLoad();
}

DiskFunctionEntranceViewController::~DiskFunctionEntranceViewController() {
  guard_->close();
  observers_.clear();
  stopHealthTimer();
  if (diskHealthCore_) diskHealthCore_->setPSmartInfoCallback(nullptr);
  if (QWidget* w = window(); w && w != this) w->removeEventFilter(this);
}

void DiskFunctionEntranceViewController::onMain(const std::shared_ptr<Guard>& guard,
                                                std::function<void(DiskFunctionEntranceViewController&)> job) {
  Guard::post(guard, std::move(job));
}

QString DiskFunctionEntranceViewController::text(const char* english) const {
  return localize(QString::fromUtf8(english), *env_.defaults, vc::kit::Bundle::main());
}

// ---- the views (the page's interface file) ------------------------------------------

void DiskFunctionEntranceViewController::buildViews() {
  resize(kWidth, kHeight);
  layer().setBackgroundColor(QColor(0xFF, 0xFF, 0xFF));
  diskInfoBgView_ = new DiskInfoGradientBgView(this);
  diskIconImageView_ = new vc::kit::ImageView(diskInfoBgView_);
  diskIconImageView_->setImageScaling(vc::kit::ImageView::Scaling::proportionallyUpOrDown);
  diskNameLabel_ = new CanTruncatedTextField(diskInfoBgView_);
  diskDesLabel_ = new CanTruncatedTextField(diskInfoBgView_);
  diskCapacityLabel_ = new QLabel(diskInfoBgView_);
  storageBarView_ = new MultiPartView(diskInfoBgView_);
  containerInfoBgView_ = new QWidget(diskInfoBgView_);
  bottomBgView_ = new QWidget(this);
  bottomBgView_->setObjectName(QStringLiteral("bottomBgView"));
  // The tile strip becomes the scroll view's document when the header is set up.
  scrollView_ = new DiskStorageScrollView(containerInfoBgView_);
  semiTransparentView_ = vc::kit::createFromNib<SemiTransparentView>().release();
  doubleClickTipsView_ = vc::kit::createFromNib<DoubleClickTipsView>().release();
  doubleClickTipsView_->setParent(this);
  doubleClickTipsView_->hide();
  ntfsConvertAnimationView_ = vc::kit::createFromNib<NTFSConvertAnimationView>().release();
  ntfsConvertAnimationView_->setParent(this);
  ntfsConvertAnimationView_->hide();
  for (auto& row : rows_) {
    row = vc::kit::createFromNib<FunctionEntranceRowView>().release();
    row->setParent(bottomBgView_);
    row->hide();
  }
  layoutHeader();
}

void DiskFunctionEntranceViewController::viewDidLoad() {
  attachEntranceFeatureDrivers(*this);
  changeTextDisplay();
  // The fade lies over the right end of the tile strip.
  semiTransparentView_->setParent(containerInfoBgView_);
  semiTransparentView_->raise();
  layoutHeader();
  semiTransparentView_->show();
  viewDidLayout();

  connect(scrollView_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { scrollViewDidScroll(); });
  QPointer<DiskFunctionEntranceViewController> self(this);
  observers_.push_back(env_.center->addObserver(NotificationName::languageChanged, [self](const vc::Notification&) {
    if (self && QThread::currentThread() == self->thread()) self->languageChanged();
  }));
}

void DiskFunctionEntranceViewController::layoutHeader() {
  const int w = width() - 2 * kMargin;
  diskInfoBgView_->setGeometry(kMargin, kHeaderTop, w, kHeaderHeight);
  diskIconImageView_->setGeometry(kHeaderInset, kHeaderInset, kIconSide, kIconSide);
  const int badgeLeft = w - kHeaderInset - diskCapacityLabelWidth_;
  diskCapacityLabel_->setGeometry(badgeLeft, kBadgeTop, diskCapacityLabelWidth_, kBadgeHeight);
  const int textWidth = std::max(0, badgeLeft - 16 - kNameLeft);
  diskNameLabel_->setGeometry(kNameLeft, kNameTop, textWidth, kNameHeight);
  diskDesLabel_->setGeometry(kNameLeft, kDescTop, textWidth, kDescHeight);
  storageBarView_->setGeometry(kHeaderInset, kBarTop, w - 2 * kHeaderInset, kBarHeight);
  containerInfoBgView_->setGeometry(kHeaderInset, kTilesTop, w - 2 * kHeaderInset, EntranceLayout::kTileHeight);
  if (scrollView_->parentWidget() == containerInfoBgView_) scrollView_->setGeometry(containerInfoBgView_->rect());
  semiTransparentView_->setGeometry(containerInfoBgView_->width() - SemiTransparentView::kWidth, 0,
                                    SemiTransparentView::kWidth, containerInfoBgView_->height());
  bottomBgView_->setGeometry(kMargin, kRowsTop, w, std::max(0, height() - kRowsTop - 16));
  for (FunctionEntranceRowView* row : shownRows_) row->resize(bottomBgView_->width(), EntranceLayout::kRowHeight);
  if (doubleClickTipsView_->parentWidget() == this) {
    const QRect bar(storageBarView_->mapTo(this, QPoint(0, 0)), storageBarView_->size());
    doubleClickTipsView_->setGeometry(width() - kTipRightInset - DoubleClickTipsView::kWidth,
                                      bar.bottom() + 1 + kTipGap, DoubleClickTipsView::kWidth,
                                      DoubleClickTipsView::kHeight);
  }
}

void DiskFunctionEntranceViewController::deviceLeftModel() {
  diskEntry_.reset();
  volumeEntry_.reset();
  stopHealthTimer();
  diskHealthCore_->setPSmartInfoCallback(nullptr);
  for (FunctionEntranceRowView* row : rows_) row->buttonOnClick = nullptr;
  setupUI();
}

// ---- language ---------------------------------------------------------------------------

void DiskFunctionEntranceViewController::changeTextDisplay() {
  volumeTitles1_ = {text("Used"), text("Others"), text("Unused")};
  volumeTitles2_ = {text("Used"), text("Unused")};
  doubleClickTipsView_->descTextView()->setString(text("Double-click to start browsing content with Finder"));
  setupUI();
}

void DiskFunctionEntranceViewController::languageChanged() { changeTextDisplay(); }

void DiskFunctionEntranceViewController::showEmptyState() {
  volumeEntry_.reset();
  diskEntry_.reset();
  setupUI();
}

// ---- life -----------------------------------------------------------------------------------

void DiskFunctionEntranceViewController::showEvent(QShowEvent* event) {
  vc::kit::View::showEvent(event);
  if (event->spontaneous()) return;
  if (QWidget* w = window(); w && w != this) w->installEventFilter(this);
  viewWillAppear();
}

void DiskFunctionEntranceViewController::viewWillAppear() {
  if (env_.defaults->get(DefaultsKeys::isAppFirstLaunch)) addDoubleClickTipsView();
  // No control of the page keeps the keyboard focus once it shows.
  env_.scheduler->after(kFirstResponderDelay, this, [this] {
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  });
}

void DiskFunctionEntranceViewController::resizeEvent(QResizeEvent* event) {
  vc::kit::View::resizeEvent(event);
  layoutHeader();
  viewDidLayout();
}

void DiskFunctionEntranceViewController::viewDidLayout() {
  const bool wider = documentView_ && documentView_->width() > scrollView_->width();
  semiTransparentView_->setVisible(wider);
}

void DiskFunctionEntranceViewController::scrollViewDidScroll() {
  const int d = documentView_ ? documentView_->width() : 0;
  const int w = scrollView_->viewport()->width();
  const int x = scrollView_->horizontalScrollBar()->value();
  semiTransparentView_->setVisible(!(x + w >= d - 1));
}

void DiskFunctionEntranceViewController::windowDidResignKeyNotification() {
  if (unlockBitLockerTipsView_) unlockBitLockerTipsView_->hide();
}

bool DiskFunctionEntranceViewController::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::WindowDeactivate && watched == window()) windowDidResignKeyNotification();
  return vc::kit::View::eventFilter(watched, event);
}

void DiskFunctionEntranceViewController::mousePressEvent(QMouseEvent* event) {
  if (unlockBitLockerTipsView_ && unlockBitLockerTipsView_->isVisible()) {
    const QRect strip(unlockBitLockerTipsView_->mapTo(this, QPoint(0, 0)), unlockBitLockerTipsView_->size());
    if (!strip.contains(event->position().toPoint())) unlockBitLockerTipsView_->hide();
  }
  env_.center->post(NotificationName::removeSideBarMenu);
}

// ---- double-click tip --------------------------------------------------------------------------

void DiskFunctionEntranceViewController::addDoubleClickTipsView() {
  if (diskType_ != DiskType::volume) return;
  doubleClickTipsView_->setParent(this);
  doubleClickTipsView_->delegate = this;
  layoutHeader();
  doubleClickTipsView_->show();
  doubleClickTipsView_->raise();
}

void DiskFunctionEntranceViewController::hideDoubleClickTipsView() { doubleClickTipsView_->hide(); }

void DiskFunctionEntranceViewController::closeDoubleClickTipsView() {
  hideDoubleClickTipsView();
  env_.defaults->set(DefaultsKeys::isAppFirstLaunch, false);
}
