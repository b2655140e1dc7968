#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerSelectOSViewController.h"

#include <QLabel>

#include <algorithm>
#include <filesystem>

#include "Shared/AppConstants.h"
#include "App/ListHolders.h"
#include "Shared/NotificationNames.h"
#include "Shared/SharedEnums.h"
#include "Shared/UserInfoKeys.h"
#include "Extension/FontExtension.h"
#include "Extension/ImageExtension.h"
#include "FuncLayer/LibOsInstaller/MacOsProductEntry.h"
#include "Kit/Layer.h"
#include "Kit/QtMainQueue.h"
#include "Kit/Scheduler.h"
#include "LogicalLayer/InfoLogModule/InstallerCreatorInfo.h"
#include "Platform/Dispatch.h"
#include "Tools/TextHelper.h"
#include "View/HighLightButton.h"
#include "View/PreventClickView.h"
#include "View/SelectPackageButton.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/View/NoSystemTipsView.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/View/OSInstallerLoadingView.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/View/OSListScrollView.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/View/OSView.h"

using namespace AppConstants;

namespace {
constexpr int kMargin = 40;
constexpr int kListTop = 170;
constexpr int kButtonHeight = 32;
constexpr QSize kTipsSize(500, 220);
}  // namespace

OSInstallerSelectOSViewController::OSInstallerSelectOSViewController(const OSInstallerScreenEnvironment& env,
                                                                     QWidget* parent)
    : OSInstallerStepViewController(env, parent),
      containerView_(new QWidget(this)),
      scrollView_(new OSListScrollView(containerView_)),
      osInstallerLoadingView_(new OSInstallerLoadingView),
      noSystemTipsView_(new NoSystemTipsView),
      preventClickView_(new PreventClickView),
      selectPackageButton_(new SelectPackageButton(this)) {
  makeHeader(0);
  for (QWidget* panel : {static_cast<QWidget*>(osInstallerLoadingView_), static_cast<QWidget*>(noSystemTipsView_),
                         static_cast<QWidget*>(preventClickView_)}) {
    panel->setParent(containerView_);
    panel->hide();
  }
  connect(selectPackageButton_, &SelectPackageButton::clicked, this, [this] { selectPackageButtonClicked(); });
  resize(940, 720);
  // viewDidLoad
  isShowNoSystemTipsView(false);
  startLoadingAnimation();
}

void OSInstallerSelectOSViewController::resizeEvent(QResizeEvent*) { layoutParts(); }

void OSInstallerSelectOSViewController::layoutParts() {
  layoutHeader();
  containerView_->setGeometry(kMargin, kListTop, width() - 2 * kMargin, height() - kListTop - 96);
  const QRect area = containerView_->rect();
  osInstallerLoadingView_->setGeometry(area);
  preventClickView_->setGeometry(area);
  noSystemTipsView_->setGeometry(QRect(QPoint(0, 0), kTipsSize).translated(area.center() - QRect(QPoint(0, 0), kTipsSize).center()));
  scrollView_->setGeometry(0, 0, area.width(), std::min(gridHeight_ > 0 ? gridHeight_ : area.height(), area.height()));
  const int w = selectPackageButton_->width();
  selectPackageButton_->setGeometry((width() - w) / 2, height() - 72, w, kButtonHeight);
}

std::vector<OSView*> OSInstallerSelectOSViewController::tiles() const {
  std::vector<OSView*> found;
  if (QWidget* grid = scrollView_->widget()) {
    for (OSView* tile : grid->findChildren<OSView*>()) found.push_back(tile);
  }
  return found;
}

void OSInstallerSelectOSViewController::viewWillAppear() {
  changeTextDisplay();
  observe(NotificationName::languageChanged, [this](const vc::Notification&) {
    vc::kit::postToMain(this, [this] { changeTextDisplay(); });
  });
  // Posted on the fetch's worker thread.
  observe(NotificationName::fetchedAllOnlineOS, [this](const vc::Notification&) {
    Gate::post(gate_, [](OSInstallerStepViewController& step) {
      static_cast<OSInstallerSelectOSViewController&>(step).getOSList();
    });
  });
}

void OSInstallerSelectOSViewController::changeTextDisplay() {
  setHeaderTexts("Select the target macOS which will be downloaded from Apple");
  selectPackageButtonTitle_ = text("Use the local pkg package");
  noSystemTipsView_->tipsLabel()->setText(text("Unable to obtain a list of available system images from Apple"));
  noSystemTipsView_->refreshButton()->setCustomTitle(text("Refresh"));
  setupSelectPackageButton();
  getOSList();
}

void OSInstallerSelectOSViewController::setupSelectPackageButton() {
  const QFont font = sfProFont(14);
  const int width = int(TextHelper::widthOfString(selectPackageButtonTitle_, font)) + 44 + 2;
  const QSize size(width, kButtonHeight);
  selectPackageButton_->setStateImages(createImage(Qt::white, size), createImage(CloneLook::hex("#EDF4F5"), size),
                                       createImage(CloneLook::hex("#E0E9EB"), size), createImage(Qt::white, size));
  vc::kit::Layer::of(selectPackageButton_).setCornerRadius(radius8);
  vc::kit::Layer::of(selectPackageButton_).setMasksToBounds(true);
  selectPackageButton_->normalImageName = QStringLiteral("icon_dmg");
  selectPackageButton_->disabledImageName = QStringLiteral("icon_dmg");
  selectPackageButton_->imageSize = QSize(20, 20);
  selectPackageButton_->titleFont = font;
  selectPackageButton_->normalTitleColor = CloneLook::hex(normalBlueBgHex);
  selectPackageButton_->disabledTitleColor = CloneLook::hex(normalBlueBgHex);
  selectPackageButton_->setCustomTitle(selectPackageButtonTitle_);
  selectPackageButton_->setSpacing(4);
  selectPackageButton_->setLeftMargin(10);
  selectPackageButton_->setEnabled(true);
  selectPackageButton_->resize(width, kButtonHeight);
  layoutParts();
}

void OSInstallerSelectOSViewController::sortByVersionText(std::vector<Product>& products) {
  std::stable_sort(products.begin(), products.end(), [](const Product& a, const Product& b) {
    return a->osVersion.value_or("") < b->osVersion.value_or("");
  });
}

void OSInstallerSelectOSViewController::getOSList() {
  osEntryArray_ = env_.products->latestList();
  std::erase(osEntryArray_, nullptr);
  if (!osEntryArray_.empty()) {
    isShowNoSystemTipsView(false);
    sortByVersionText(osEntryArray_);
    showOSGridView(osEntryArray_);
  } else {
    isShowNoSystemTipsView(true);
  }
  stopLoadingAnimation();
}

void OSInstallerSelectOSViewController::reLoadOSList() {
  startLoadingAnimation();
  // The fetch's start may look at the network: not on this thread.
  runInBackground<bool, OSInstallerSelectOSViewController>(
      [reload = env_.reloadProducts] { return reload(), true; }, [](OSInstallerSelectOSViewController&, bool) {});
}

void OSInstallerSelectOSViewController::startLoadingAnimation() {
  osInstallerLoadingView_->show();
  osInstallerLoadingView_->raise();
  osInstallerLoadingView_->startAnimation();
}

void OSInstallerSelectOSViewController::stopLoadingAnimation() {
  osInstallerLoadingView_->stopAnimation();
  osInstallerLoadingView_->hide();
}

void OSInstallerSelectOSViewController::isShowNoSystemTipsView(bool show) {
  noSystemTipsView_->setVisible(show);
  if (show) noSystemTipsView_->raise();
  noSystemTipsView_->refreshButtonClickHandler = [this] {
    isShowNoSystemTipsView(false);
    reLoadOSList();
  };
}

OSInstallerSelectOSViewController::Grid OSInstallerSelectOSViewController::gridFrames(const std::vector<int>& widths,
                                                                                      int width) {
  Grid grid;
  std::vector<std::vector<size_t>> rows;
  int x = 0;
  for (size_t i = 0; i < widths.size(); ++i) {
    if (!rows.empty() && !rows.back().empty() && x + widths[i] > width) x = 0;
    if (x == 0) rows.emplace_back();
    rows.back().push_back(i);
    x += widths[i] + kTileGap;
  }
  grid.frames.resize(widths.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    int total = -kTileGap;
    for (size_t i : rows[r]) total += widths[i] + kTileGap;
    int start = (width - total) / 2;
    for (size_t i : rows[r]) {
      grid.frames[i] = QRect(start, int(r) * kRowPitch, widths[i], OSView::kHeight);
      start += widths[i] + kTileGap;
    }
  }
  grid.height = rows.empty() ? 0 : int(rows.size() - 1) * kRowPitch + OSView::kHeight;
  return grid;
}

void OSInstallerSelectOSViewController::showOSGridView(const std::vector<Product>& products) {
  const int width = containerView_->width();
  std::vector<int> widths;
  for (const Product& p : products) widths.push_back(OSView::tileWidth(*p));
  const Grid grid = gridFrames(widths, width);
  auto* document = new QWidget;
  document->resize(width, grid.height);
  for (size_t i = 0; i < products.size(); ++i) {
    auto* tile = new OSView(document);
    tile->setOSEntryData(products[i]);
    tile->setSelectTitle(text("Select"));
    tile->onClick = [this](OSView* view, const Product& entry) { osViewDidClick(view, entry); };
    tile->setGeometry(grid.frames[i]);
  }
  gridHeight_ = grid.height;
  scrollView_->setWidget(document);  // the earlier grid goes with it
  layoutParts();
  scrollView_->setBoundsOrigin(QPoint(0, 0));
}

void OSInstallerSelectOSViewController::osViewDidClick(OSView*, const Product& entry) {
  osName_ = QString::fromStdString(entry->osName.value_or(""));
  InstallerCreatorInfo::sendClickSelectPKG(entry->downloadUrl.value_or(""), entry->fileSize,
                                           entry->osVersion.value_or(""));
  env_.center->post(NotificationName::osInstallerJumpVC,
                    {{UserInfoKey::fromIndex, OSInstallerStepType::osInstallerSelectOSVC},
                     {UserInfoKey::toIndex, OSInstallerStepType::osInstallerSelectUSBVC}});
  vc::NotificationCenter* center = env_.center;
  env_.scheduler->after(vc::kit::Ms(kEntryDelayMs), this, [this, center, entry] {
    center->post(NotificationName::osInstallerSelectOSSendOnlineEntry,
                 {{UserInfoKey::onlineInstallerEntryKey, entry},
                  {UserInfoKey::osInstallerTypeKey, OSInstallerType::online},
                  {UserInfoKey::osInstallerOsNameKey, osName_}});
  });
}

void OSInstallerSelectOSViewController::selectPackageButtonClicked() {
  if (!window()) return;
  QPointer<OSInstallerSelectOSViewController> self(this);
  env_.chooseInstaller(this, [self](const std::optional<QString>& path) {
    if (self && path && !path->isEmpty()) self->localInstallerChosen(*path);
  });
}

void OSInstallerSelectOSViewController::localInstallerChosen(const QString& path) {
  addPreventClickView();
  vc::Dispatch::global().async([file = path.toStdString()] {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    InstallerCreatorInfo::sendClickAddLocalPkg(file, ec ? 0 : uint64_t(size));
  });
  vc::NotificationCenter* center = env_.center;
  env_.scheduler->after(vc::kit::Ms(kLocalJumpDelayMs), this, [this, center] {
    center->post(NotificationName::osInstallerJumpVC,
                 {{UserInfoKey::fromIndex, OSInstallerStepType::osInstallerSelectOSVC},
                  {UserInfoKey::toIndex, OSInstallerStepType::osInstallerSelectUSBVC}});
    removePreventClickView();
  });
  env_.scheduler->after(vc::kit::Ms(kLocalPathDelayMs), this, [this, center, path] {
    center->post(NotificationName::osInstallerSelectOSSendLocalInstallerPath,
                 {{UserInfoKey::localInstallerPathKey, path},
                  {UserInfoKey::osInstallerTypeKey, OSInstallerType::offline},
                  {UserInfoKey::osInstallerOsNameKey, osName_}});
  });
}

void OSInstallerSelectOSViewController::addPreventClickView() {
  preventClickView_->setGeometry(containerView_->rect());
  preventClickView_->show();
  preventClickView_->raise();
}

void OSInstallerSelectOSViewController::removePreventClickView() { preventClickView_->hide(); }
