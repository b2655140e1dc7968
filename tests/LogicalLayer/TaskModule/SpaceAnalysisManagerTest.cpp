// Scans held by id, their reports and the folder queries answered as UiItem
// records; handles of other, stopped or unknown trees; stops from any thread.
#include "LogicalLayer/TaskModule/SpaceAnalysisManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <thread>

#include "FakeDirectoryReader.h"
#include "support/TempDir.h"

using vctest::FakeDirectoryReader;
using vctest::FakeEntry;

namespace {

// The final value a stopped scan reports. It is negative, so finals() counts it as an end, and it
// differs from the -0x1080002 expected for a root that is not there.
constexpr int64_t kStopped = -0x1080001;

// Collects the reports of one scan and waits for its final one.
struct Reports {
  // Guards both lists, because reports may arrive on a scan's thread while the test thread waits.
  std::mutex m;
  std::condition_variable cv;
  std::vector<int64_t> values;
  std::vector<std::string> texts;

  // The callback keeps a plain pointer to this object, so the object has to outlive the last
  // report of the scan it is given to.
  ITask::UiCallback2 callback() {
    return [this](TASK_PROGRESSTYPE type, uint64_t, int64_t value, uint32_t code, const char* text) {
      EXPECT_EQ(type, TASK_PROGRESSTYPE_ABSOLUTE);
      EXPECT_EQ(code, 0u);
      std::lock_guard lock(m);
      values.push_back(value);
      texts.push_back(text);
      cv.notify_all();
    };
  }
  // The final value (100 or negative), or 0 when none came within a minute.
  int64_t waitFinal() {
    // finals() takes no lock of its own, so the wait calls it with m held. The condition is tested
    // before the first sleep, so a final report that came earlier is not missed.
    std::unique_lock lock(m);
    cv.wait_for(lock, std::chrono::seconds(60), [&] { return finals() > 0; });
    return finals() > 0 ? values.back() : 0;
  }
  // Counts the ends instead of just finding one, so that tests can demand exactly one. The values
  // 0, 50, 100 give 1; a stop reported after a 100 would give 2.
  int finals() const {
    int n = 0;
    for (int64_t v : values) n += (v == 100 || v < 0);
    return n;
  }
};

// A manager whose scans read `reader` (null: the real file system).
SpaceAnalysisManager managerWith(DirectoryReader* reader) {
  // The lambda keeps only the pointer, so the reader must live as long as scans may use it. Each
  // call fills a new Environment, so scans share nothing here but the reader.
  return SpaceAnalysisManager([reader] {
    SpaceAnalysis::Environment env;
    env.reader = reader;
    return std::make_shared<SpaceAnalysis>(env);
  });
}

// Creates, sets up and starts a scan in the order the tests rely on. The callback goes in before
// the start, otherwise early reports, or even the final one of a tiny folder, could be lost.
uint64_t startScan(SpaceAnalysisManager& m, const std::string& root, Reports& reports) {
  const uint64_t id = m.createScanTask();
  // A start value the call would not write, so that the later check for 0 proves err was really
  // set.
  int64_t err = 77;
  EXPECT_TRUE(m.addTaskParameter(id, root, &err));
  EXPECT_EQ(err, 0);
  m.setTaskCallback(id, reports.callback());
  EXPECT_TRUE(m.startScanById(id));
  return id;
}

// Returns a pointer into the folder's own list, valid only while that record lives, or null when
// no entry has the name. The list must be present, as it is dereferenced unchecked.
const UiItem* named(const UiItem& folder, const std::string& name) {
  for (const UiItem& c : *folder.subItem) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

void writeBytes(const std::string& path, std::size_t n) { vctest::writeFile(path, std::string(n, 'x')); }

}  // namespace

// Each call must bear an id that was not handed out: queries come back empty, starts answer false,
// and stop and release do nothing visible. Real ids are non-zero and differ from each other.
TEST(SpaceAnalysisManager, UnknownIdsGiveEmptyResults) {
  SpaceAnalysisManager m;
  const uint64_t unknown = 0xDEAD;
  int64_t err = 77;
  m.setTaskCallback(unknown, [](TASK_PROGRESSTYPE, uint64_t, int64_t, uint32_t, const char*) {});
  EXPECT_FALSE(m.addTaskParameter(unknown, "/", &err));
  // An unknown id leaves the caller's error value as it was.
  EXPECT_EQ(err, 77);
  EXPECT_FALSE(m.startScanById(unknown));
  m.stopTaskById(unknown);
  m.releaseTaskById(unknown);
  EXPECT_FALSE(m.getDirInfoById(unknown, 0, 0, 0));
  EXPECT_EQ(m.getSpaceAnalysisInfoById(unknown), nullptr);
  const uint64_t a = m.createScanTask();
  const uint64_t b = m.createScanTask();
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
}

TEST(SpaceAnalysisManager, FinishedScanAnswersFolderQueries) {
  vctest::TempDir tmp;
  const std::string root = tmp / "vol";
  namespace fs = std::filesystem;
  fs::create_directories(root + "/big");
  fs::create_directories(root + "/sub/deeper/x");
  // The sizes rise with the number, from an empty f0 to f59 with 59,000 bytes, so it is known
  // which files must be among the largest.
  for (int i = 0; i < 60; ++i) writeBytes(root + "/big/f" + std::to_string(i), static_cast<std::size_t>(i) * 1000);
  writeBytes(root + "/top.bin", 300000);
  writeBytes(root + "/.hidden", 10);
  writeBytes(root + "/sub/deeper/x/leaf", 10);
  fs::create_symlink(root + "/.hidden", root + "/toHidden");
  fs::create_symlink(root + "/nothing", root + "/broken");

  SpaceAnalysisManager m;
  Reports reports;
  const uint64_t id = m.createScanTask();
  // The info object is there from creation on, while folder queries have nothing to answer before
  // a scan has finished.
  EXPECT_NE(m.getSpaceAnalysisInfoById(id), nullptr);
  EXPECT_FALSE(m.getDirInfoById(id, 0, 0, 0));  // not scanned yet
  int64_t err = 77;
  ASSERT_TRUE(m.addTaskParameter(id, root, &err));
  m.setTaskCallback(id, reports.callback());
  ASSERT_TRUE(m.startScanById(id));
  ASSERT_EQ(reports.waitFinal(), 100);
  EXPECT_EQ(reports.texts.back(), "");
  EXPECT_EQ(reports.finals(), 1);

  std::optional<UiItem> top = m.getDirInfoById(id, 0, 0, 0);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->name, root);
  EXPECT_EQ(top->path, root);
  // The six are big, sub, top.bin, .hidden, toHidden and broken. Only direct entries count, and a
  // link whose target is missing is one of them.
  EXPECT_EQ(top->count, 6u);
  ASSERT_TRUE(top->subItem);
  EXPECT_GE(top->size, top->arraySize);

  const UiItem* big = named(*top, "big");
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->path, root + "/big");
  // The count covers all 60 files although just the 50 largest are listed. The ten left out still
  // add to the folder's size, which is why it exceeds arraySize below.
  EXPECT_EQ(big->count, 60u);
  ASSERT_TRUE(big->subItem);
  EXPECT_EQ(big->subItem->size(), 50u);
  EXPECT_GT(big->size, big->arraySize);
  EXPECT_EQ(big->subItem->front().name, "f59");
  EXPECT_FALSE(big->subItem->front().subItem);  // third level

  const UiItem* file = named(*top, "top.bin");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->type, 2u);
  EXPECT_EQ(file->count, 0u);
  // A file's list is present but empty. That differs from the third level above, where the list is
  // absent because the answer does not reach that deep.
  ASSERT_TRUE(file->subItem);
  EXPECT_TRUE(file->subItem->empty());
  EXPECT_EQ(file->arraySize, 0u);

  EXPECT_TRUE(named(*top, ".hidden")->isH);
  EXPECT_FALSE(named(*top, "broken")->isH);
  EXPECT_FALSE(named(*top, "toHidden")->isH);  // no hidden flag on Linux: the dot name hides

  // Opening sub lists deeper and deeper's own entries, x among them.
  std::optional<UiItem> sub = m.getDirInfoById(id, 1, named(*top, "sub")->index, 0);
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->path, root + "/sub");
  // sub holds only deeper and deeper holds only x, so the first entry at each step is the wanted
  // one. The reference points into the record in `sub`, which stays alive to the end of the test.
  const UiItem& x = sub->subItem->front().subItem->front();
  EXPECT_EQ(x.path, root + "/sub/deeper/x");
  // With query kind 2 the last argument counts steps up from the handle: 0 is x itself, 2 is sub
  // and 3 is the root. Step 4 would leave the tree and gives nothing.
  EXPECT_EQ(m.getDirInfoById(id, 2, x.index, 0)->path, x.path);
  EXPECT_EQ(m.getDirInfoById(id, 2, x.index, 2)->path, root + "/sub");
  EXPECT_EQ(m.getDirInfoById(id, 2, x.index, 3)->path, root);
  EXPECT_FALSE(m.getDirInfoById(id, 2, x.index, 4));
  // A query kind that does not exist gives nothing, even with a valid handle.
  EXPECT_FALSE(m.getDirInfoById(id, 7, x.index, 0));
  // The same node keeps its handle.
  EXPECT_EQ(m.getDirInfoById(id, 1, x.index, 0)->index, x.index);
}

// Two scans of the same folder give two trees. A handle works only with the scan that gave it out,
// and only while that tree exists.
TEST(SpaceAnalysisManager, StaleForeignAndMadeUpHandlesNameNothing) {
  vctest::TempDir tmp;
  writeBytes(tmp / "a", 5000);
  SpaceAnalysisManager m;
  Reports ra, rb;
  const uint64_t a = startScan(m, tmp.path(), ra);
  const uint64_t b = startScan(m, tmp.path(), rb);
  ASSERT_EQ(ra.waitFinal(), 100);
  ASSERT_EQ(rb.waitFinal(), 100);
  // The record is copied out before the stop, so the test can later show that it does not depend
  // on the tree.
  const UiItem rootA = *m.getDirInfoById(a, 0, 0, 0);
  const uint64_t fileA = rootA.subItem->front().index;
  EXPECT_TRUE(m.getDirInfoById(a, 1, fileA, 0));
  EXPECT_FALSE(m.getDirInfoById(b, 1, fileA, 0));
  EXPECT_FALSE(m.getDirInfoById(a, 1, fileA + 1000, 0));
  // A real address that is not a node of the tree must be refused without being followed, and so
  // must 0 on the next line.
  EXPECT_FALSE(m.getDirInfoById(a, 1, reinterpret_cast<uintptr_t>(&rootA), 0));
  EXPECT_FALSE(m.getDirInfoById(a, 1, 0, 0));

  m.stopTaskById(a);  // the window closes: its tree goes
  EXPECT_FALSE(m.getDirInfoById(a, 0, 0, 0));
  EXPECT_FALSE(m.getDirInfoById(a, 1, fileA, 0));
  EXPECT_EQ(rootA.subItem->front().name, "a");  // records are copies
  EXPECT_TRUE(m.getDirInfoById(b, 0, 0, 0));
  // Stopping a scan that already ended adds no second final report.
  EXPECT_EQ(ra.finals(), 1);
}

TEST(SpaceAnalysisManager, StopAllStopsRunningScansAndKeepsFinishedTrees) {
  vctest::TempDir tmp;
  writeBytes(tmp / "a", 5000);
  // This reader holds the scan in the middle of its work: opening /b/sub blocks until the test
  // sets `released`, so stopAll is sure to meet a running scan.
  FakeDirectoryReader blocking;
  blocking.folders["/b"].entries = {{"sub", EntryKind::kFolder, vctest::folderStatus()}};
  blocking.folders["/b/sub"].entries = {{"f", EntryKind::kOther, vctest::regularFile(1)}};
  std::mutex gate;
  std::condition_variable opened;
  bool entered = false, released = false;
  blocking.onOpen = [&](const std::string& p) {
    if (p != "/b/sub") return;
    std::unique_lock lock(gate);
    entered = true;
    opened.notify_all();
    // The wait gives up the gate while it sleeps, which lets the test thread take it to see
    // `entered` and to set `released`.
    opened.wait(lock, [&] { return released; });
  };

  SpaceAnalysisManager real;
  Reports finished;
  const uint64_t done = startScan(real, tmp.path(), finished);
  ASSERT_EQ(finished.waitFinal(), 100);

  // Declared after `blocking`, so it is destroyed before the reader its scans use.
  SpaceAnalysisManager m = managerWith(&blocking);
  Reports running;
  const uint64_t scan = startScan(m, "/b", running);
  {
    std::unique_lock lock(gate);
    ASSERT_TRUE(opened.wait_for(lock, std::chrono::seconds(60), [&] { return entered; }));
  }
  // This call has to return while the scan is still blocked, since `released` is set only
  // afterwards. A stopAll that waited for the scan would hang here.
  m.stopAll();
  real.stopAll();
  {
    std::lock_guard lock(gate);
    // Set under the gate, so the blocked thread cannot miss the change between testing its
    // condition and going to sleep.
    released = true;
  }
  opened.notify_all();
  EXPECT_EQ(running.waitFinal(), kStopped);
  EXPECT_EQ(running.finals(), 1);
  EXPECT_FALSE(m.getDirInfoById(scan, 0, 0, 0));
  EXPECT_TRUE(real.getDirInfoById(done, 0, 0, 0));
}

// The 450 folders of one level are more than the 200 a level may have before it is split into
// batches. The stop comes from the reader's own hook, so it arrives from inside the scan's work.
TEST(SpaceAnalysisManager, StopInsideABatchGivesExactlyOneFinalReport) {
  FakeDirectoryReader reader;
  for (int i = 0; i < 450; ++i) {
    const std::string name = "d" + std::to_string(i);
    reader.folders["/r"].entries.push_back({name, EntryKind::kFolder, vctest::folderStatus()});
    reader.folders["/r/" + name].entries = {{"f", EntryKind::kOther, vctest::regularFile(1)}};
  }
  SpaceAnalysisManager m = managerWith(&reader);
  // Atomic because the hook reads it during the scan. It gets its value before the start, so the
  // hook finds the real id.
  std::atomic<uint64_t> id{0};
  reader.onOpen = [&](const std::string& p) {
    if (p == "/r/d300") m.stopTaskById(id.load());
  };
  Reports reports;
  id = m.createScanTask();
  m.addTaskParameter(id, "/r", nullptr);
  m.setTaskCallback(id, reports.callback());
  ASSERT_TRUE(m.startScanById(id));
  EXPECT_EQ(reports.waitFinal(), kStopped);
  EXPECT_EQ(reports.texts.back(), "");
  EXPECT_EQ(reports.finals(), 1);
  EXPECT_FALSE(m.getDirInfoById(id, 0, 0, 0));
}

// A second start of a scan, while it runs or after it ended, answers false
// and reads nothing again.
TEST(SpaceAnalysisManager, AScanStartsOnce) {
  FakeDirectoryReader reader;
  reader.folders["/r"].entries = {{"f", EntryKind::kOther, vctest::regularFile(1)}};
  std::atomic<int> rootOpens{0};
  reader.onOpen = [&](const std::string& p) { rootOpens += (p == "/r"); };
  SpaceAnalysisManager m = managerWith(&reader);
  Reports reports;
  const uint64_t id = startScan(m, "/r", reports);
  // The first scan may be running or already over at this point; the answer is false either way.
  // The call after waitFinal() covers the ended case for certain.
  EXPECT_FALSE(m.startScanById(id));
  EXPECT_EQ(reports.waitFinal(), 100);
  EXPECT_FALSE(m.startScanById(id));
  // Gives a wrongly started second scan time to open the root before the opens are counted.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(rootOpens, 1);
  std::lock_guard lock(reports.m);
  EXPECT_EQ(reports.finals(), 1);
}

TEST(SpaceAnalysisManager, FailuresAndStopsBeforeTheScan) {
  vctest::TempDir tmp;
  SpaceAnalysisManager m;
  Reports missing;
  // startScan also expects the start to succeed, so a missing folder shows up only in the final
  // report, not in the answer of startScanById.
  startScan(m, tmp / "missing", missing);
  EXPECT_EQ(missing.waitFinal(), -0x1080002);

  // A stop that comes before the scan's thread is under way still counts.
  Reports early;
  const uint64_t id = m.createScanTask();
  m.addTaskParameter(id, tmp.path(), nullptr);
  m.setTaskCallback(id, early.callback());
  m.stopTaskById(id);
  // The start is still accepted after the early stop; the scan then ends at once with the stopped
  // value as its report.
  ASSERT_TRUE(m.startScanById(id));
  EXPECT_EQ(early.waitFinal(), kStopped);
}

// Release drops the tree but not the info object: the same shared object, with what the test wrote
// into it, is still found by id.
TEST(SpaceAnalysisManager, ReleaseKeepsTheCollector) {
  vctest::TempDir tmp;
  SpaceAnalysisManager m;
  Reports reports;
  const uint64_t id = startScan(m, tmp.path(), reports);
  std::shared_ptr<SpaceAnalysisInfo> info = m.getSpaceAnalysisInfoById(id);
  ASSERT_NE(info, nullptr);
  info->volume = "disk3s1";
  ASSERT_EQ(reports.waitFinal(), 100);
  m.releaseTaskById(id);
  EXPECT_FALSE(m.getDirInfoById(id, 0, 0, 0));
  EXPECT_EQ(m.getSpaceAnalysisInfoById(id), info);
  EXPECT_EQ(m.getSpaceAnalysisInfoById(id)->volume, "disk3s1");
}

TEST(SpaceAnalysisManager, QueriesMeetAStopAndAReleaseFromOtherThreads) {
  vctest::TempDir tmp;
  for (int i = 0; i < 20; ++i) {
    std::filesystem::create_directories(tmp / ("d" + std::to_string(i)));
    writeBytes(tmp / ("d" + std::to_string(i) + "/f"), static_cast<std::size_t>(i) * 100);
  }
  SpaceAnalysisManager m;
  Reports reports;
  const uint64_t id = startScan(m, tmp.path(), reports);
  ASSERT_EQ(reports.waitFinal(), 100);
  // The handle is taken while the tree exists and is then used by the other thread before, during
  // and after its removal.
  const uint64_t handle = m.getDirInfoById(id, 0, 0, 0)->subItem->front().index;
  std::atomic<bool> go{true};
  std::atomic<int> queries{0};
  std::thread reader([&] {
    while (go) {
      // Both answers are right here, depending on whether the stop came first. But a record that
      // is returned must be whole, so its type has to be that of a folder.
      if (auto item = m.getDirInfoById(id, 1, handle, 0)) {
        EXPECT_EQ(item->type, 1u);
      }
      m.getDirInfoById(id, 2, handle, 1);
      ++queries;
    }
  });
  while (queries < 20) std::this_thread::yield();
  // At least 20 queries have been made by now, so the stop and the release fall among running
  // queries and not before the thread's first one.
  m.stopTaskById(id);
  m.releaseTaskById(id);
  go = false;
  reader.join();
  EXPECT_FALSE(m.getDirInfoById(id, 1, handle, 0));
}
