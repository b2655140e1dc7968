// The three drop-down lists of the page's settings and the volume refresh.
#include <QPushButton>

#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "View/CanTruncatedTextField.h"
#include "ViewController/Main/Bottom/SpeedTest/VC/SpeedTestViewController.h"

namespace {

// The most rows each list shows at once: volumes, test data, block sizes.
constexpr int kRowCaps[] = {11, 10, 9};

QStringList toList(const std::vector<QString>& texts) { return QStringList(texts.begin(), texts.end()); }

}  // namespace

// The slot number is shared by settingButtons_, lists_, bgViews_, listOpen_ and kRowCaps: 0
// volumes, 1 test data, 2 block sizes. The other lists close first, so a click leaves at most one
// open.
void SpeedTestViewController::buttonClicked(QObject* sender) {
  for (int slot = 0; slot < 3; ++slot) {
    if (settingButtons_[size_t(slot)] != sender) continue;
    hideOtherListViews(slot);
    toggleListView(slot);
    return;
  }
}

void SpeedTestViewController::toggleListView(int slot) {
  if (listOpen_[size_t(slot)]) removeListView(slot);
  else configureListView(slot);
}

void SpeedTestViewController::configureListView(int slot) {
  if (listOpen_[size_t(slot)]) return;
  // While a task is marked as running no list opens, so its settings cannot be changed from here.
  if (env_.defaults->get(DefaultsKeys::isTasking)) return;
  const QStringList items = slot == 0   ? testDriverDataSourceArray_
                            : slot == 1 ? toList(SpeedTestModel::testDataSizes())
                                        : toList(SpeedTestModel::blockSizes());
  ContentListView* list = lists_[size_t(slot)];
  list->setDelegate(this);
  list->setDataSourceArray(items);
  const QWidget* anchor = bgViews_[size_t(slot)];
  // QRect::bottom() is y + height - 1, hence the + 1; the 2 is the gap. An anchor at y 100 with
  // height 30 has bottom 129 and puts the list at 132.
  list->setGeometry(anchor->x(), anchor->geometry().bottom() + 1 + 2, anchor->width(),
                    ContentListView::listHeight(int(items.size()), kRowCaps[slot]));
  list->show();
  // Brings the list above sibling widgets that would otherwise cover it.
  list->raise();
  listOpen_[size_t(slot)] = true;
}

void SpeedTestViewController::removeListView(int slot) {
  if (listOpen_[size_t(slot)]) lists_[size_t(slot)]->hide();
  listOpen_[size_t(slot)] = false;
}

void SpeedTestViewController::hideOtherListViews(int slot) {
  for (int other = 0; other < 3; ++other)
    if (other != slot && listOpen_[size_t(other)]) removeListView(other);
}

void SpeedTestViewController::hideAllListView() {
  for (int slot = 0; slot < 3; ++slot) removeListView(slot);
}

void SpeedTestViewController::clickedListViewIndex(ContentListView* list, int index) {
  int slot = -1;
  for (int i = 0; i < 3; ++i)
    if (lists_[size_t(i)] == list) slot = i;
  // An unknown list or a negative index is ignored and leaves the list open; an index past the
  // last row closes it without a choice.
  if (slot < 0 || index < 0) return;
  const QStringList& shown = list->dataSourceArray();
  removeListView(slot);
  if (index >= shown.size()) return;
  const QString& item = shown[index];
  if (slot == 0) {
    // The rows may be older than the volumes (a refresh while the list was
    // open): take the volume only when the row still names it.
    if (size_t(index) >= volumeEntries_.size() || testDriverDataSourceArray_.value(index) != item) return;
    currentVolumeEntry_ = volumeEntries_[size_t(index)];
    testDriverValueLabel_->setTextWithEllipsis(item);
  } else if (slot == 1) {
    testDataValueLabel_->setText(item);
    testDataLength_ = item;
  } else {
    blockSizeValueLabel_->setText(item);
    blockSizeDataLength_ = item;
  }
}

// ---- the volume list -----------------------------------------------------------------

void SpeedTestViewController::getLatestAllDisk() {
  // The disks are read here, and the posted step owns its own copy of them when it updates the
  // page.
  std::vector<UIDiskEntry> disks = env_.diskList();
  post([disks = std::move(disks)](SpeedTestViewController& page) { page.refreshVolumes(disks); });
}

void SpeedTestViewController::refreshVolumes(const std::vector<UIDiskEntry>& disks) {
  // With no disks the names are emptied, but volumeEntries_, the chosen volume and its label stay.
  // The two arrays can thus differ in length, which is why clickedListViewIndex checks both.
  testDriverDataSourceArray_.clear();
  if (disks.empty()) return;
  volumeEntries_ = SpeedTestModel::getVolumeEntriesFromDiskEntries(disks);
  const auto name = [this](const char* english) { return text(english); };
  // Row i names volumeEntries_[i]; clickedListViewIndex relies on this pairing to turn a row into
  // a volume.
  for (const UIVolumeEntry& volume : volumeEntries_)
    testDriverDataSourceArray_.push_back(SpeedTestModel::volumeText(volume, name));
  if (testDriverDataSourceArray_.isEmpty()) return;
  std::optional<size_t> kept;
  // The choice is looked up by volume name. If that name is gone, or nothing was chosen yet, the
  // first volume becomes the choice.
  if (currentVolumeEntry_) kept = SpeedTestModel::getLastSelectedVolumeEntry(*currentVolumeEntry_, volumeEntries_);
  if (!kept) {
    currentVolumeEntry_ = volumeEntries_.front();
    testDriverValueLabel_->setTextWithEllipsis(testDriverDataSourceArray_.front());
  } else {
    testDriverValueLabel_->setTextWithEllipsis(SpeedTestModel::volumeText(*currentVolumeEntry_, name));
  }
}
