// The space-analysis windows: the scanning screen, the result on a sample
// volume (folder list, header, path bar, treemap, footer), the detail panel
// of a file, the hover bubble, and the error screen of a refused scan. The
// sample volume is a small tree held in memory, scanned by the real scanner.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QThread>

#include <sys/stat.h>

#include <map>
#include <memory>
#include <thread>

#include "GalleryRegistry.h"
#include "Stage.h"
#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "ViewController/SpaceAnalyze/Loading/SpaceAnalyzeProgressView.h"
#include "LogicalLayer/TaskModule/DirectoryReader.h"
#include "LogicalLayer/TaskModule/SpaceAnalysis.h"
#include "LogicalLayer/TaskModule/SpaceAnalysisManager.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "ViewController/SpaceAnalyze/Bubble/View/SpaceBubbleViewController.h"
#include "ViewController/SpaceAnalyze/Result/VC/SpaceAnalyzeWindowController.h"
#include "ViewController/SpaceAnalyze/Result/View/SpaceAnalyzeTableView.h"

namespace {

// The division drops the remainder: 1000000 / 512 gives 1953, so sizes come out slightly low. 1200
// * kMB is 2343600 blocks, or 1199923200 bytes.
constexpr int64_t kMB = 1000 * 1000 / 512;  // in 512-byte blocks

// A volume's folders in memory: each path lists (name, blocks); blocks < 0 is a folder.
class SampleReader : public DirectoryReader {
 public:
  // Keyed by full path. A folder needs two things: a negative entry in its parent's list and a key
  // of its own here, or open() finds nothing for it. An open Listing refers to a vector in this
  // map, so the map must not change or go away while one is in use.
  std::map<std::string, std::vector<std::pair<std::string, int64_t>>> folders;
  // Slept in open() for a folder, not for a single file. The sample has 10 folders, so 400 ms adds
  // up to 4 seconds if they are opened one after another.
  std::chrono::milliseconds delay{0};

  std::unique_ptr<DirListing> open(const std::string& path, bool) override {
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
    auto it = folders.find(path);
    // A path without a key gives null, while a key with an empty list gives a listing that ends at
    // once.
    if (it == folders.end()) return nullptr;
    return std::make_unique<Listing>(it->second);
  }

 private:
  // A cursor over one folder's entries. status() describes the entry that next() returned last, so
  // it may be called only after next() has returned true; before that there is no current entry.
  class Listing : public DirListing {
   public:
    explicit Listing(const std::vector<std::pair<std::string, int64_t>>& entries) : entries_(entries) {}
    bool next(DirEntry& entry) override {
      if (at_ >= entries_.size()) return false;
      current_ = &entries_[at_++];
      entry.name = current_->first;
      // Only a negative count marks a folder; a file of zero blocks would still be a file.
      entry.kind = current_->second < 0 ? EntryKind::kFolder : EntryKind::kOther;
      return true;
    }
    bool status(std::string_view, EntryStatus& out) override {
      // A file's block count is reported twice, times 512 and as it is: notes.txt with 1 block
      // gives 512 and 1. A folder gets a fixed 4096 and no blocks, so its own entry adds nothing
      // to a sum of blocks.
      out = current_->second < 0 ? EntryStatus{S_IFDIR | 0755, 4096, 0, 1}
                                 : EntryStatus{S_IFREG | 0644, current_->second * 512, current_->second, 1};
      return true;
    }
    // The same number for every listing, so the whole tree reads as one device.
    uint64_t device() const override { return 1; }
    bool onVirtualFileSystem() const override { return false; }

   private:
    const std::vector<std::pair<std::string, int64_t>>& entries_;
    std::size_t at_ = 0;
    const std::pair<std::string, int64_t>* current_ = nullptr;
  };
};

// Built once, on the first call. sampleTasks() copies it before setting a delay, so this one keeps
// a delay of 0.
SampleReader& sampleVolume() {
  static SampleReader reader = [] {
    SampleReader r;
    const std::string root = "/Volumes/Projects";
    r.folders[root] = {{"Movies", -1}, {"Photos", -1}, {"Backups.dmg", 1200 * kMB}, {"Music", -1},
                       {"Documents", -1}, {".Trashes", -1}, {"notes.txt", 1}};
    r.folders[root + "/Movies"] = {{"Summer trip 2024.mov", 3200 * kMB}, {"Wedding.mov", 1900 * kMB},
                                   {"Clips", -1}, {"Interview raw.mp4", 820 * kMB}, {"Trailer.mov", 410 * kMB},
                                   {"Timelapse.mov", 260 * kMB}, {"Intro.mp4", 120 * kMB}, {"Outro.mp4", 64 * kMB},
                                   {"Thumbnail.png", 3 * kMB}};
    r.folders[root + "/Movies/Clips"] = {{"clip-01.mp4", 300 * kMB}, {"clip-02.mp4", 220 * kMB}};
    r.folders[root + "/Photos"] = {{"2021", -1}, {"2022", -1}, {"2023", -1}};
    // The [] operator creates the year's list at the first push. Each year gets IMG_4000 to
    // IMG_4005, from 4 to 9 times kMB.
    for (const char* year : {"2021", "2022", "2023"})
      for (int i = 0; i < 6; ++i)
        r.folders[root + "/Photos/" + year].push_back({"IMG_" + std::to_string(4000 + i) + ".HEIC", (4 + i) * kMB});
    r.folders[root + "/Music"] = {{"Album.flac", 420 * kMB}, {"Live.flac", 380 * kMB}};
    // Sizes repeat every seven files, from 1953 / 2 = 976 blocks up to 7 * 1953 / 2 = 6835.
    for (int i = 0; i < 64; ++i)
      r.folders[root + "/Documents"].push_back({"Report " + std::to_string(i + 1) + ".pdf", (i % 7 + 1) * kMB / 2});
    // The empty list matters: without this key the folder would fail to open instead of being
    // empty.
    r.folders[root + "/.Trashes"] = {};
    return r;
  }();
  return reader;
}

// Keeps one TaskModule for each delay, so windows made with the same delay share a module and the
// scans known to it. The clash entry below puts both of its windows on one module this way.
TaskModule& sampleTasks(std::chrono::milliseconds delay) {
  static std::map<long long, std::unique_ptr<TaskModule>> modules;
  static std::map<long long, std::unique_ptr<SampleReader>> readers;
  // The [] operator inserts a null pointer for a new delay. As this is a reference, the assignment
  // further down fills the map entry itself.
  auto& module = modules[delay.count()];
  if (!module) {
    auto& reader = readers[delay.count()];
    reader = std::make_unique<SampleReader>(sampleVolume());
    reader->delay = delay;
    // The factory below keeps this bare pointer for later scans. It stays valid while the static
    // map holds the reader, and no entry is removed here.
    SampleReader* held = reader.get();
    TaskModule::Environment env;
    env.spaceAnalysis = std::make_shared<SpaceAnalysisManager>([held] {
      SpaceAnalysis::Environment e;
      e.reader = held;
      return std::make_shared<SpaceAnalysis>(e);
    });
    module = std::make_unique<TaskModule>(std::move(env));
  }
  return *module;
}

// The mount point has to equal the root path in sampleVolume(), or the reader finds no folder to
// scan. Callers pass a different identifier for each window, so that windows sharing a module do
// not ask for the same volume.
UIVolumeEntry sampleEntry(const std::string& id) {
  UIVolumeEntry v;
  v.mountPoint = "/Volumes/Projects";
  v.volumeName = "Projects";
  v.parentName = "USB3.0 Portable SSD";
  v.diskIdentifier = id;
  v.isExternal = true;
  v.totalSize = 1000LL * 1000 * 1000 * 1000;
  v.usedSize = 9LL * 1000 * 1000 * 1000;
  return v;
}

// The window gets only a pointer to the module, which must outlive it; those from sampleTasks()
// stay in a static map.
std::unique_ptr<QWidget> window(TaskModule& tasks) {
  SpaceAnalyzeEnvironment env;
  env.tasks = &tasks;
  return std::make_unique<SpaceAnalyzeWindowController>(std::move(env));
}

// The cast is unchecked, so this takes only widgets made by window().
SpaceAnalyzeViewController* content(QWidget& w) {
  return static_cast<SpaceAnalyzeWindowController&>(w).contentViewController();
}

// Handles events until the page has its result item. After 10 seconds it gives up without an
// error, and the page stays in whatever state it has reached.
void waitForResult(QWidget& w) {
  QElapsedTimer timer;
  timer.start();
  while (!content(w)->uiItem() && timer.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  // The result item can be set before the events it causes have been handled; these rounds let
  // such queued work run before the picture.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

void selectRow(QWidget& w, int row) {
  SpaceAnalyzeTableView* table = content(w)->tableView();
  table->selectionModel()->select(table->listModel()->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

// The indeterminate bar, 360 by 6 as an interface file would hold it; the
// coloured ones in the scan screen's colours.
std::unique_ptr<QWidget> progressBar(bool coloured, double progress, double scale) {
  // stage() makes the bar a child of its panel, which then owns it. The bar's own size is passed
  // on, so that stage() does not resize it to its size hint.
  auto* bar = new SpaceAnalyzeProgressView(SpaceAnalyzeProgressView::Archive{QRect(0, 0, 360, 6), std::nullopt});
  bar->setCornerRadius(AppConstants::radius3);
  if (coloured) {
    bar->setBgColor(colorWithHex(QStringLiteral("#E1E6E6")));
    bar->setProgressColor(colorWithHex(QString::fromLatin1(AppConstants::normalBlueBgHex)));
  }
  bar->setProgress(progress);
  bar->setCanMoveScale(scale);
  return stage(bar, bar->size());
}

// Fills in what the bubble entries show without a scan. The path is always directly under the
// volume's root.
UiItem bubbleItem(const char* name, uint32_t type, uint64_t size, uint32_t count) {
  UiItem item;
  item.name = name;
  item.type = type;
  item.size = size;
  item.count = count;
  item.path = std::string("/Volumes/Projects/") + name;
  return item;
}

// Nothing refers to this object by name: being defined at namespace scope is what gets its
// constructor run at startup. An entry is a name, a function that makes the widget and, where
// needed, a step that prepares it.
GalleryRegistration spaceAnalyzer([](GalleryRegistry& r) {
  r.add("space-analyzer/window/scanning", [] { return window(sampleTasks(std::chrono::milliseconds(400))); },
        [](QWidget& w) {
          content(w)->setVolumeEntry(sampleEntry("disk8s1"));
          // Sets a fixed state by hand. The 400 ms delay holds back the real scan, which would
          // otherwise soon move on from these values.
          content(w)->scanProgressed(42, QStringLiteral("/Volumes/Projects/Photos/2022/IMG_4003.HEIC"));
        });
  r.add("space-analyzer/window/scanning-long-path",
        [] { return window(sampleTasks(std::chrono::milliseconds(400))); },
        [](QWidget& w) {
          content(w)->setVolumeEntry(sampleEntry("disk13s1"));
          content(w)->scanProgressed(
              87, QStringLiteral("/Volumes/Projects/Clients/Northwind Traders/2024 annual campaign/final deliverables/"
                                 "print/high resolution/brochure-cover-alternative-layout-v12.tiff"));
        });
  r.add("space-analyzer/progress-bar/uncoloured", [] { return progressBar(false, 0, 0.33); });
  r.add("space-analyzer/progress-bar/sweeping", [] { return progressBar(true, 0.45, 0.33); });
  r.add("space-analyzer/progress-bar/stopped", [] { return progressBar(true, 1, 1); });
  r.add("space-analyzer/window/result", [] { return window(sampleTasks(std::chrono::milliseconds(0))); },
        [](QWidget& w) {
          content(w)->setVolumeEntry(sampleEntry("disk9s1"));
          waitForResult(w);
        });
  r.add("space-analyzer/window/result-opened-folder", [] { return window(sampleTasks(std::chrono::milliseconds(0))); },
        [](QWidget& w) {
          content(w)->setVolumeEntry(sampleEntry("disk10s1"));
          waitForResult(w);
          // Rows count from 0. By size the volume runs Movies, Backups.dmg, Music (800 * kMB),
          // Documents (about 126 * kMB), Photos (117 * kMB). The last two are close, so a small
          // change to the sample sizes can put another folder in row 3.
          emit content(w)->tableView()->doubleClickedRow(3);  // Documents: 64 entries, 50 listed
        });
  r.add("space-analyzer/window/result-file", [] { return window(sampleTasks(std::chrono::milliseconds(0))); },
        [](QWidget& w) {
          content(w)->setVolumeEntry(sampleEntry("disk11s1"));
          waitForResult(w);
          selectRow(w, 1);  // Backups.dmg
        });
  r.add("space-analyzer/window/error-clash", [] { return window(sampleTasks(std::chrono::milliseconds(400))); },
        [](QWidget& w) {
          // Static, so that the first window and its scan are still there when the second volume
          // is set. The delay keeps that scan from finishing in between.
          static std::unique_ptr<QWidget> first = window(sampleTasks(std::chrono::milliseconds(400)));
          content(*first)->setVolumeEntry(sampleEntry("disk12s1"));
          UIVolumeEntry second = sampleEntry("disk12s2");
          second.mountPoint = "/Volumes/Projects 2";
          content(w)->setVolumeEntry(second);
        });
  r.add("space-analyzer/bubble/folder", [] {
    auto bubble = std::make_unique<SpaceBubbleViewController>();
    bubble->setSpaceBubbleVCData(bubbleItem("Movies", 1, 6774000000, 9));
    return bubble;
  });
  r.add("space-analyzer/bubble/long-name", [] {
    auto bubble = std::make_unique<SpaceBubbleViewController>();
    bubble->setSpaceBubbleVCData(bubbleItem("Summer trip 2024 - full resolution master.mov", 2, 3200000000, 0));
    return bubble;
  });
});

}  // namespace
