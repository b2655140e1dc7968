#include "ViewController/Main/Bottom/DiskWiper/Child/VC/DiskWiperSelectDiskViewController.h"

#include <QLabel>
#include <QTextStream>
#include <QVBoxLayout>

#include <algorithm>

#include "Shared/NotificationNames.h"
#include "Shared/StepJump.h"
#include "Shared/UserInfoKeys.h"
#include "Kit/ScrollView.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "ViewController/Main/Bottom/Clone/SelectDisk/View/NoAvaialbleDiskView.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/Model/WipeChoice.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/View/QxzSegmentedControl.h"
#include "ViewController/Main/Top/Model/SidebarDataFetcher.h"

namespace {
constexpr int kMargin = 40;
constexpr int kSegmentTop = DiskWiperStepHeader::kBottom + 8;
constexpr int kTableTop = kSegmentTop + 44;
}  // namespace

DiskWiperSelectDiskViewController::DiskWiperSelectDiskViewController(const CloneScreenEnvironment& env,
                                                                     QWidget* parent)
    : CloneStepViewController(env, parent),
      gate_(std::make_shared<vc::kit::MainThreadGate<DiskWiperSelectDiskViewController>>(this)),
      header_(this, 0),
      segmentedControl_(new QxzSegmentedControl(this)),
      tableViewContainerView_(new QWidget(this)),
      tableView_(new vc::kit::ScrollView(tableViewContainerView_)),
      rowsView_(new QWidget),
      rowsLayout_(new QVBoxLayout(rowsView_)),
      noDisk_(new NoAvaialbleDiskView(tableViewContainerView_)) {
  noDisk_->hide();
  segmentedControl_->setLabels({QStringLiteral("Wipe Whole disk"), QStringLiteral("Wipe Container")});
  segmentedControl_->setSelectedSegment(0);
  connect(segmentedControl_, &QxzSegmentedControl::segmentChanged, this, [this] { segmentedControlChanged(); });
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  rowsLayout_->addStretch(1);
  tableView_->setWidget(rowsView_);
  tableView_->setWidgetResizable(true);
  tableView_->setBorderType(vc::kit::ScrollView::BorderType::none);
  tableView_->setScrollerStyle(vc::kit::ScrollView::ScrollerStyle::overlay);
  tableView_->setHasHorizontalScroller(false);
  tableView_->setDrawsBackground(false);
  tableView_->setBackgroundColor(Qt::transparent);
  header_.setTexts([this](const char* t) { return text(t); }, text("Choose the disk or container to wipe"));
  resize(940, 720);
  getLatestAllDisk();
}

DiskWiperSelectDiskViewController::~DiskWiperSelectDiskViewController() { gate_->close(); }

void DiskWiperSelectDiskViewController::resizeEvent(QResizeEvent*) {
  const int w = width() - 2 * kMargin;
  header_.layout(kMargin, w);
  const QSize segment = segmentedControl_->sizeHint();
  segmentedControl_->setGeometry(kMargin, kSegmentTop, segment.width(), segment.height());
  tableViewContainerView_->setGeometry(kMargin, kTableTop, w, std::max(0, height() - kTableTop - 24));
  tableView_->setGeometry(tableViewContainerView_->rect());
  noDisk_->setGeometry((w - NoAvaialbleDiskView::kWidth) / 2,
                       (tableViewContainerView_->height() - NoAvaialbleDiskView::kHeight) / 2,
                       NoAvaialbleDiskView::kWidth, NoAvaialbleDiskView::kHeight);
}

void DiskWiperSelectDiskViewController::viewWillAppear() {
  header_.setTexts([this](const char* t) { return text(t); }, text("Choose the disk or container to wipe"));
  resizeEvent(nullptr);
  noDisk_->tipsLabel()->setText(text("No disk can be wiped"));
  // A wipe that just ended changed the disks: show them as they are now.
  getLatestAllDisk();
  observe(NotificationName::diskChanged, [gate = gate_](const vc::Notification&) {
    vc::kit::MainThreadGate<DiskWiperSelectDiskViewController>::post(
        gate, [](DiskWiperSelectDiskViewController& self) { self.getLatestAllDisk(); });
  });
}

std::vector<UIDiskEntry> DiskWiperSelectDiskViewController::wipeableDisks(
    const std::vector<UIDiskEntry>& all, const std::function<bool(const std::string&)>& isBusy) {
  std::vector<UIDiskEntry> out;
  for (const UIDiskEntry& d : all) {
    if (d.isRunningSystem) continue;
    if (isBusy && isBusy(d.diskIdentifier.value_or(std::string()))) continue;
    out.push_back(d);
  }
  return out;
}

std::vector<UIVolumeEntry> DiskWiperSelectDiskViewController::getVolumeEntriesFromDiskEntries(
    const std::vector<UIDiskEntry>& disks) {
  std::vector<UIVolumeEntry> out;
  for (const UIDiskEntry& d : disks) out.insert(out.end(), d.pArrVolume.begin(), d.pArrVolume.end());
  return out;
}

void DiskWiperSelectDiskViewController::getLatestAllDisk() {
  TaskModule* tasks = env_.taskModule;
  showLists(wipeableDisks(env_.fetcher->getLatestDiskEntry(),
                          [tasks](const std::string& disk) { return tasks && tasks->DiskIsBusy(disk); }));
}

void DiskWiperSelectDiskViewController::showLists(std::vector<UIDiskEntry> disks) {
  volumeEntries_ = getVolumeEntriesFromDiskEntries(disks);
  diskEntries_ = std::move(disks);
  reloadRows();
}

void DiskWiperSelectDiskViewController::reloadRows() {
  for (DiskWiperTableRowView* row : rows()) delete row;
  const bool whole = diskWiperType_ == DiskWiperType::wholeDisk;
  const size_t count = whole ? diskEntries_.size() : volumeEntries_.size();
  for (size_t i = 0; i < count; ++i) {
    auto* row = new DiskWiperTableRowView(rowsView_);
    row->setFixedHeight(DiskWiperTableRowView::kRowHeight);
    row->setDelegate(this);
    if (whole) row->setDiskModel(diskEntries_[i]);
    else row->setContainerModel(volumeEntries_[i]);
    rowsLayout_->insertWidget(int(i), row);
  }
  isShowNoUsbDeviceTipsView(count == 0);
}

std::vector<DiskWiperTableRowView*> DiskWiperSelectDiskViewController::rows() const {
  std::vector<DiskWiperTableRowView*> found;
  for (int i = 0; i < rowsLayout_->count(); ++i)
    if (auto* row = qobject_cast<DiskWiperTableRowView*>(rowsLayout_->itemAt(i)->widget())) found.push_back(row);
  return found;
}

void DiskWiperSelectDiskViewController::isShowNoUsbDeviceTipsView(bool show) {
  noDisk_->setVisible(show);
  if (show) noDisk_->raise();
}

void DiskWiperSelectDiskViewController::segmentedControlChanged() {
  const int segment = segmentedControl_->selectedSegment();
  if (segment != 0 && segment != 1) return;
  diskWiperType_ = segment == 0 ? DiskWiperType::wholeDisk : DiskWiperType::container;
  reloadRows();
}

void DiskWiperSelectDiskViewController::clickedSelectDiskButton(DiskWiperTableRowView* row) {
  const std::vector<DiskWiperTableRowView*> all = rows();
  const auto it = std::find(all.begin(), all.end(), row);
  if (it == all.end()) return;
  const size_t index = size_t(it - all.begin());
  const bool whole = diskWiperType_ == DiskWiperType::wholeDisk;
  QTextStream(stdout) << (whole ? "diskWiperType == .wholeDisk， index == " : "diskWiperType == .container， index == ")
                      << index << "\n";
  WipeChoice choice;
  choice.type = diskWiperType_;
  if (whole) choice.disk = diskEntries_[index];
  else choice.volume = volumeEntries_[index];
  postStepJump(NotificationName::diskWiperJumpVC, DiskWiperStepType::diskWiperSelectDiskVC,
               DiskWiperStepType::diskWiperSelectWipeMethodVC, *env_.center);
  env_.center->post(NotificationName::diskWiperSendTarget, {{UserInfoKey::wipeChoiceKey, choice}});
}
