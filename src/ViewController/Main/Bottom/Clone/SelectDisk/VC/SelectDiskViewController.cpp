#include "ViewController/Main/Bottom/Clone/SelectDisk/VC/SelectDiskViewController.h"

#include "View/TransparentScroller.h"

#include <QLabel>
#include <QVBoxLayout>

#include "Shared/AppConstants.h"
#include "Shared/NotificationNames.h"
#include "Shared/UserInfoKeys.h"
#include "Extension/FontExtension.h"
#include "Kit/QtMainQueue.h"
#include "Kit/ScrollView.h"
#include "View/SystemCloseButton.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"
#include "ViewController/Main/Bottom/Clone/SelectDisk/View/NoAvaialbleDiskView.h"
#include "ViewController/Main/Top/Model/SidebarDataFetcher.h"

using namespace AppConstants;

namespace {
constexpr int kMargin = 24;
constexpr int kTitleTop = 20;
constexpr int kHeaderTop = 60;
constexpr int kTableTop = 84;
}  // namespace

SelectDiskViewController::SelectDiskViewController(ClickSource clickSource,
                                                   std::optional<UIDiskEntry> shouldfilterDiskEntry,
                                                   const CloneScreenEnvironment& env, QWidget* parent)
    : SheetViewController(parent),
      env_(env.resolved()),
      clickSource_(clickSource),
      shouldfilterDiskEntry_(std::move(shouldfilterDiskEntry)),
      noDisk_(new NoAvaialbleDiskView(this)),
      systemCloseButton_(new SystemCloseButton(this)),
      titleLabel_(new QLabel(this)),
      sectionHeaderLabel_(new QLabel(this)),
      tableView_(new vc::kit::ScrollView(this)),
      rowsView_(new QWidget),
      rowsLayout_(new QVBoxLayout(rowsView_)) {
  setPreferredContentSize({kWidth, kHeight});
  CloneLook::whiteGround(this);
  noDisk_->hide();
  CloneLook::styleLabel(titleLabel_, sfProBoldFont(16), blackColorHex);
  titleLabel_->setAlignment(Qt::AlignCenter);
  CloneLook::styleLabel(sectionHeaderLabel_, sfProFont(13), grayColorHex);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  rowsLayout_->addStretch(1);
  tableView_->setWidget(rowsView_);
  rowsView_->setAutoFillBackground(false);
  tableView_->setWidgetResizable(true);
  tableView_->setBorderType(vc::kit::ScrollView::BorderType::none);
  // A trackless scroller that shows only when the list overflows; the rows
  // then end left of it, so it never covers their size labels.
  tableView_->setVerticalScroller(new TransparentScroller);
  tableView_->setScrollerStyle(vc::kit::ScrollView::ScrollerStyle::legacy);
  tableView_->setHasHorizontalScroller(false);
  tableView_->setDrawsBackground(false);
  tableView_->setBackgroundColor(Qt::transparent);

  systemCloseButton_->resize(systemCloseButton_->sizeHint());
  systemCloseButton_->move(14, 14);
  titleLabel_->setGeometry(kMargin, kTitleTop, kWidth - 2 * kMargin, 22);
  sectionHeaderLabel_->setGeometry(kMargin, kHeaderTop, kWidth - 2 * kMargin, 18);
  tableView_->setGeometry(kMargin, kTableTop, kWidth - 2 * kMargin, kHeight - kTableTop - kMargin);

  // viewDidLoad
  QPointer<SelectDiskViewController> self(this);
  setCloseControl(systemCloseButton_, [self] {
    if (self) self->dismissVC();
  });
  sectionHeaderLabel_->show();
  getLatestDiskData();
  changeTextDisplay();
  observers_.push_back(env_.center->addObserver(NotificationName::languageChanged, [this](const vc::Notification&) {
    vc::kit::postToMain(this, [this] { languageChanged(); });
  }));
  observers_.push_back(env_.center->addObserver(NotificationName::diskChanged,
                                                [this](const vc::Notification&) { diskChanged(); }));
}

SelectDiskViewController::~SelectDiskViewController() { observers_.clear(); }

void SelectDiskViewController::changeTextDisplay() {
  titleLabel_->setText(env_.text("Select a Disk"));
  sectionHeaderLabel_->setText(env_.text("Select a Disk"));
  noDisk_->tipsLabel()->setText(env_.text("USB device not found"));
}

void SelectDiskViewController::languageChanged() {
  changeTextDisplay();
  getLatestDiskData();
}

std::vector<UIDiskEntry> SelectDiskViewController::filtered(std::vector<UIDiskEntry> all, ClickSource source,
                                                            const std::optional<UIDiskEntry>& leaveOut) {
  std::vector<UIDiskEntry> out;
  for (UIDiskEntry& d : all) {
    if (source == ClickSource::cloneDiskDestination && !d.isExternal) continue;
    if (leaveOut && d.diskIdentifier == leaveOut->diskIdentifier) continue;
    out.push_back(std::move(d));
  }
  return out;
}

void SelectDiskViewController::getLatestDiskData() {
  showList(filtered(env_.fetcher->getLatestDiskEntry(), clickSource_, shouldfilterDiskEntry_));
}

void SelectDiskViewController::diskChanged() {
  if (!shouldfilterDiskEntry_) return;  // the other slot is empty: the list stays as it is
  std::vector<UIDiskEntry> list = filtered(env_.fetcher->getLatestDiskEntry(), clickSource_, shouldfilterDiskEntry_);
  vc::kit::postToMain(this, [this, list = std::move(list)]() mutable { showList(std::move(list)); });
}

void SelectDiskViewController::showList(std::vector<UIDiskEntry> list) {
  diskEntries_ = std::move(list);
  for (SelectDiskTableRowView* row : rows()) delete row;
  int index = 0;
  for (const UIDiskEntry& entry : diskEntries_) {
    auto* row = new SelectDiskTableRowView(rowsView_);
    row->setFixedHeight(SelectDiskTableRowView::kRowHeight);
    row->setDelegate(this);
    row->diskModel(entry);
    rowsLayout_->insertWidget(index++, row);
  }
  sectionHeaderLabel_->setHidden(diskEntries_.empty());
  isShowNoUsbDeviceTipsView(diskEntries_.empty());
}

std::vector<SelectDiskTableRowView*> SelectDiskViewController::rows() const {
  std::vector<SelectDiskTableRowView*> found;
  for (int i = 0; i < rowsLayout_->count(); ++i)
    if (auto* row = qobject_cast<SelectDiskTableRowView*>(rowsLayout_->itemAt(i)->widget())) found.push_back(row);
  return found;
}

void SelectDiskViewController::isShowNoUsbDeviceTipsView(bool show) {
  if (show && !isNoUsbDeviceTipsViewAdded_) {
    noDisk_->setGeometry((kWidth - NoAvaialbleDiskView::kWidth) / 2,
                         (kHeight - NoAvaialbleDiskView::kHeight) / 2 + kPanelBelowCentre, NoAvaialbleDiskView::kWidth,
                         NoAvaialbleDiskView::kHeight);
    noDisk_->raise();
    isNoUsbDeviceTipsViewAdded_ = true;
  } else if (!show && isNoUsbDeviceTipsViewAdded_) {
    isNoUsbDeviceTipsViewAdded_ = false;
  }
  noDisk_->setVisible(show);
}

void SelectDiskViewController::clickedSelectDiskButton(SelectDiskTableRowView* row) {
  const std::vector<SelectDiskTableRowView*> all = rows();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == row) return pick(i);
  // A row no longer in the list picks nothing.
}

void SelectDiskViewController::clickedRowView(SelectDiskTableRowView* row) {
  const std::vector<SelectDiskTableRowView*> all = rows();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == row) return tableViewSelectionDidChange(int(i));
}

void SelectDiskViewController::tableViewSelectionDidChange(int selectedRow) {
  if (selectedRow < 0) return;
  pick(size_t(selectedRow));
}

void SelectDiskViewController::pick(size_t row) {
  if (row >= diskEntries_.size()) return;
  env_.center->post(NotificationName::selectedDisk,
                    {{UserInfoKey::clickSourceKey, clickSource_}, {UserInfoKey::diskEntryKey, diskEntries_[row]}});
  dismissVC();
}

void SelectDiskViewController::dismissVC() {
  env_.center->post(NotificationName::closeSelectDiskVC,
                    {{UserInfoKey::selectDiskVCKey, QPointer<SelectDiskViewController>(this)}});
}
