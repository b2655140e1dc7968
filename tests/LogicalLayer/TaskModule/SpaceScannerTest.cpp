// The breadth-first scanner over a scripted directory reader: kinds and
// sizes, the 50 largest entries, filters, levels and batches, stops and the
// progress values.
#include "LogicalLayer/TaskModule/SpaceScanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>

#include "FakeDirectoryReader.h"
#include "TestPool.h"

using vctest::FakeDirectoryReader;
using vctest::FakeEntry;
using vctest::folderStatus;
using vctest::regularFile;

namespace {

struct Report {
  int32_t value;
  std::string path;
};

// The scanner works on references to the reader, the pool and the progress. It is declared last
// and so destroyed first, and the mutex and the list outlive the progress that reports into them.
struct Harness {
  FakeDirectoryReader reader;
  vctest::TestPool pool;
  std::vector<Report> reports;
  std::mutex m;
  std::atomic<int64_t> fakeNs{0};
  std::unique_ptr<ScanProgress> progress;
  std::unique_ptr<SpaceScanner> scanner;

  // Every report passes unless `fakeClock`: then only those the test lets
  // through by moving the clock on.
  explicit Harness(bool fakeClock = false) {
    ScanProgress::Clock clock;
    if (fakeClock) {
      // Time stands still until the test raises fakeNs. With the 1 ms interval given below,
      // reports between two such moves are held back.
      clock = [this] { return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(fakeNs.load())); };
    }
    // The report function may be called from pool threads, hence the lock around the list.
    progress = std::make_unique<ScanProgress>(
        [this](int32_t v, const std::string& p) {
          std::lock_guard lock(m);
          reports.push_back({v, p});
        },
        clock, fakeClock ? std::chrono::milliseconds(1) : std::chrono::milliseconds(0));
    scanner = std::make_unique<SpaceScanner>(reader, pool, *progress);
  }
  ScanOutcome scan(const std::string& root) { return scanner->scan(root); }
};

// The size is given in blocks of 512 bytes, so 8 makes a file of 4096 bytes.
FakeEntry file(const std::string& name, int64_t blocks) { return {name, EntryKind::kOther, regularFile(blocks)}; }
FakeEntry dir(const std::string& name) { return {name, EntryKind::kFolder, folderStatus()}; }

// Null when the folder kept no such entry. The cast is unchecked, so the item passed in must be a
// folder.
const BaseItem* child(const BaseItem* folder, const std::string& name) {
  for (const ItemPtr& c : static_cast<const DirItem*>(folder)->children) {
    if (c->name == name) return c.get();
  }
  return nullptr;
}
const DirItem& asDir(const BaseItem* item) { return *static_cast<const DirItem*>(item); }

std::vector<std::string> names(const DirItem& d) {
  std::vector<std::string> out;
  for (const ItemPtr& c : d.children) out.push_back(c->name);
  return out;
}

// A set, because the order of opening may vary with the pool. It also hides a folder opened twice,
// so it shows which folders were opened but not how often.
std::set<std::string> openedPaths(const FakeDirectoryReader& r) {
  std::set<std::string> out;
  for (const auto& o : r.openedFolders()) out.insert(o.path);
  return out;
}

}  // namespace

// An entry's kind comes either from the listing or from its file status, and both ways must lead
// to the same result. Names starting with "stat" are listed as kOther and get their kind from the
// status alone.
TEST(SpaceScanner, KindsSizesAndEntriesLeftOut) {
  Harness h;
  auto& root = h.reader.folders["/r"].entries;
  root = {
      file("reg", 8),
      {"sparse", EntryKind::kOther, regularFile(8, 10 << 20)},  // length beyond its blocks
      {"hole", EntryKind::kOther, regularFile(0, 1 << 20)},
      {"link", EntryKind::kSymbolicLink, std::nullopt},
      {"statLink", EntryKind::kOther, EntryStatus{S_IFLNK | 0777, 9999, 8, 1}},
      {"fifo", EntryKind::kOther, EntryStatus{S_IFIFO | 0644, 0, 0, 1}},
      {"chr", EntryKind::kOther, EntryStatus{S_IFCHR | 0644, 0, 0, 1}},
      {"blk", EntryKind::kOther, EntryStatus{S_IFBLK | 0644, 123, 0, 1}},
      {"sock", EntryKind::kOther, EntryStatus{S_IFSOCK | 0644, 0, 2, 1}},
      {"vanished", EntryKind::kOther, std::nullopt},
      dir("sub"),
      {"statDir", EntryKind::kOther, folderStatus()},
      {"mnt", EntryKind::kFolder, folderStatus(2)},
  };
  h.reader.folders["/r/sub"].entries = {file("inner", 16)};
  h.reader.folders["/r/statDir"].entries = {file("inner", 1)};
  // If the mount point were entered, its 1000 blocks would show up in both the size and the opened
  // paths.
  h.reader.folders["/r/mnt"].entries = {file("inner", 1000)};

  ScanOutcome out = h.scan("/r");
  ASSERT_EQ(out.code, 100);
  const DirItem& r = asDir(out.root.get());
  EXPECT_EQ(r.count, 12u);  // everything but the entry without a status
  EXPECT_EQ(child(&r, "vanished"), nullptr);
  struct Want {
    const char* name;
    uint32_t type;
    uint64_t size;
  };
  // The block device counts 123, its length, though it has no blocks, and the socket 1024 for its
  // two blocks. The hole stays at 0 despite its length of 1 MiB, and links count 0 whatever their
  // status says.
  for (const Want& w : {Want{"reg", 2, 4096}, Want{"sparse", 2, 4096}, Want{"hole", 2, 0},
                        Want{"link", 3, 0}, Want{"statLink", 3, 0}, Want{"fifo", 5, 0}, Want{"chr", 6, 0},
                        Want{"blk", 7, 123}, Want{"sock", 4, 1024}, Want{"sub", 1, 8192},
                        Want{"statDir", 1, 512}, Want{"mnt", 1, 0}}) {
    const BaseItem* item = child(&r, w.name);
    ASSERT_NE(item, nullptr) << w.name;
    EXPECT_EQ(item->type, w.type) << w.name;
    EXPECT_EQ(item->size, w.size) << w.name;
  }
  // The two 4096 are reg and sparse; then come blk, sock, sub and statDir. The mount point adds
  // nothing.
  EXPECT_EQ(r.size, 4096u * 2 + 123 + 1024 + 8192 + 512);
  EXPECT_EQ(asDir(child(&r, "mnt")).count, 0u);
  EXPECT_EQ(openedPaths(h.reader), (std::set<std::string>{"/r", "/r/sub", "/r/statDir"}));
}

TEST(SpaceScanner, FolderPathsBelowTheRootSlash) {
  Harness h;
  h.reader.folders["/"].entries = {dir("Users"), {"opt", EntryKind::kOther, folderStatus()}};
  // The fake finds folders by their exact path, so the doubled slash is part of the key. The
  // folders below have no script of their own, and that does not fail the scan.
  h.reader.folders["//Users"].entries = {dir("a"), {"b", EntryKind::kOther, folderStatus()}};
  ScanOutcome out = h.scan("/");
  ASSERT_EQ(out.code, 100);
  // Listed folders join as text, folders known from their status as path parts.
  EXPECT_EQ(openedPaths(h.reader), (std::set<std::string>{"/", "//Users", "/opt", "//Users/a", "//Users/b"}));
  EXPECT_EQ(out.root->name, "/");
}

// The expected names come from a plain sort of all entries, which the scanner's choice of 50 must
// match in content and order.
TEST(SpaceScanner, KeepsTheFiftyLargestEntries) {
  struct Case {
    const char* what;
    std::vector<int64_t> blocks;  // listing order
  };
  std::vector<int64_t> ties;
  // 7919 leaves 2 when divided by 13, so the sizes run 0, 2, 4 and so on through all values up to
  // 12. Size 12 first comes at f6 and then at each 13th file, over 200 times, so the 50 places all
  // go to ties.
  for (int i = 0; i < 3000; ++i) ties.push_back((i * 7919) % 13);
  std::vector<int64_t> rising;
  for (int i = 0; i < 60; ++i) rising.push_back(i);
  const Case cases[] = {
      {"51 equal sizes", std::vector<int64_t>(51, 1)},
      {"60 rising sizes", rising},
      {"3000 entries with many ties", ties},
      {"3 entries", {1, 3, 2}},
  };
  for (const Case& c : cases) {
    Harness h;
    std::vector<std::pair<int64_t, std::string>> expected;
    uint64_t total = 0;
    for (std::size_t i = 0; i < c.blocks.size(); ++i) {
      const std::string name = "f" + std::to_string(i);
      h.reader.folders["/r"].entries.push_back(file(name, c.blocks[i]));
      expected.push_back({c.blocks[i], name});
      total += static_cast<uint64_t>(c.blocks[i]) * 512;
    }
    // The stable sort keeps listing order among equal sizes, so the earlier entry wins a tie: of
    // 51 equal files f50 is the one dropped.
    std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.first > b.first; });
    expected.resize(std::min<std::size_t>(expected.size(), 50));
    std::vector<std::string> want;
    for (auto& e : expected) want.push_back(e.second);

    ScanOutcome out = h.scan("/r");
    ASSERT_EQ(out.code, 100) << c.what;
    const DirItem& r = asDir(out.root.get());
    EXPECT_EQ(names(r), want) << c.what;
    // Count and size cover the dropped entries as well.
    EXPECT_EQ(r.count, c.blocks.size()) << c.what;
    EXPECT_EQ(r.size, total) << c.what;
  }
}

// Sizes have to climb from the deepest folders through two more levels to the root, although the
// folders in between are finished on different threads.
TEST(SpaceScanner, SubfolderSizesRiseThroughEveryLevel) {
  Harness h;
  // 300 folders at the second level: read in batches, completed on the pool.
  h.reader.folders["/r"].entries = {dir("a"), dir("b")};
  for (const char* top : {"a", "b"}) {
    for (int i = 0; i < 150; ++i) {
      const std::string p = std::string("/r/") + top;
      const std::string name = "d" + std::to_string(i);
      h.reader.folders[p].entries.push_back(dir(name));
      h.reader.folders[p + "/" + name].entries = {file("x", i), dir("deep")};
      h.reader.folders[p + "/" + name + "/deep"].entries = {file("y", 1)};
    }
  }
  ScanOutcome out = h.scan("/r");
  ASSERT_EQ(out.code, 100);
  // The files x hold 0 to 149 blocks, together 11,175, and the 150 files y one block each. That
  // makes 11,325 blocks, or 5,798,400 bytes, under each of a and b.
  const uint64_t perTop = (149 * 150 / 2 + 150) * 512;
  EXPECT_EQ(out.root->size, 2 * perTop);
  const DirItem& a = asDir(child(out.root.get(), "a"));
  EXPECT_EQ(a.size, perTop);
  EXPECT_EQ(a.count, 150u);
  ASSERT_EQ(a.children.size(), 50u);
  // d149 is the largest, with 149 blocks of its own file and 1 from deep, hence the 150 blocks
  // checked next.
  EXPECT_EQ(a.children.front()->name, "d149");
  EXPECT_EQ(a.children.front()->size, 150u * 512);
  EXPECT_EQ(a.children.front()->parent, &a);
}

// The names are matched whole and only directly below the root: homework and Volumes2 are read,
// and so is the home inside x.
TEST(SpaceScanner, SkipsOnlyTheTopLevelVolumesAndHomeFolders) {
  Harness h;
  h.reader.folders["/data"].entries = {dir("Volumes"), dir("home"), dir("homework"), dir("Volumes2"), dir("x")};
  for (const char* p : {"/data/Volumes", "/data/home", "/data/homework", "/data/Volumes2", "/data/x/home"}) {
    h.reader.folders[p].entries = {file("f", 2)};
  }
  h.reader.folders["/data/x"].entries = {dir("home")};
  ScanOutcome out = h.scan("/data");
  ASSERT_EQ(out.code, 100);
  EXPECT_EQ(openedPaths(h.reader),
            (std::set<std::string>{"/data", "/data/homework", "/data/Volumes2", "/data/x", "/data/x/home"}));
  // A skipped folder still appears as an entry, with size and count 0.
  const BaseItem* vol = child(out.root.get(), "Volumes");
  ASSERT_NE(vol, nullptr);
  EXPECT_EQ(vol->size, 0u);
  EXPECT_EQ(asDir(vol).count, 0u);
  // Two blocks each from homework, Volumes2 and x/home. The files in Volumes and home would make
  // it five times 1024.
  EXPECT_EQ(out.root->size, 3u * 1024);
}

TEST(SpaceScanner, RootThatCannotBeReadFails) {
  Harness missing;
  EXPECT_EQ(missing.scan("/nowhere").code, SpaceScanner::kRootUnreadable);
  Harness pseudo;
  pseudo.reader.folders["/proc"].entries = {file("f", 1)};
  // Marks the root as a pseudo file system: it has an entry and could be listed, yet it is
  // refused.
  pseudo.reader.virtualRoot = true;
  ScanOutcome out = pseudo.scan("/proc");
  EXPECT_EQ(out.code, SpaceScanner::kRootUnreadable);
  EXPECT_EQ(out.root, nullptr);
}

// A batch holds 200 folders. 200 folders stay on the caller's thread without a job, 201 make
// batches of 200 and 1, and 401 make three. The level with only the root adds no job.
TEST(SpaceScanner, LevelsAbove200FoldersRunInBatchesOnThePool) {
  struct Case {
    int folders;
    int jobs;
  };
  for (const Case c : {Case{200, 0}, Case{201, 2}, Case{401, 3}}) {
    Harness h;
    for (int i = 0; i < c.folders; ++i) {
      const std::string name = "d" + std::to_string(i);
      h.reader.folders["/r"].entries.push_back(dir(name));
      h.reader.folders["/r/" + name].entries = {file("f", 1)};
    }
    ASSERT_EQ(h.scan("/r").code, 100);
    EXPECT_EQ(h.pool.jobs.load(), c.jobs) << c.folders;
    if (c.jobs == 0) {
      for (const auto& o : h.reader.openedFolders()) EXPECT_EQ(o.thread, std::this_thread::get_id());
    }
  }
}

// d300 lies in the second of three batches, so the stop arrives while the level is being worked
// on. The partial tree is thrown away and the next level is never begun.
TEST(SpaceScanner, StopInsideABatchEndsStoppedWithoutATree) {
  Harness h;
  for (int i = 0; i < 450; ++i) {
    const std::string name = "d" + std::to_string(i);
    h.reader.folders["/r"].entries.push_back(dir(name));
    h.reader.folders["/r/" + name].entries = {file("a", 1), dir("next")};
    h.reader.folders["/r/" + name + "/next"].entries = {file("b", 1)};
  }
  h.reader.onOpen = [&](const std::string& p) {
    if (p == "/r/d300") h.scanner->stop();
  };
  ScanOutcome out = h.scan("/r");
  EXPECT_EQ(out.code, SpaceScanner::kStopped);
  EXPECT_EQ(out.root, nullptr);
  for (const auto& o : h.reader.openedFolders()) EXPECT_EQ(o.path.find("/next"), std::string::npos) << o.path;
}

// The limits belong to the lower range: 10,000 gives 25 and 10,001 jumps to 27. At the top the
// value stays at 99, since 100 is kept for a finished scan. The last case needs more than 32 bits.
TEST(SpaceScanner, ProgressValueTable) {
  struct Case {
    uint64_t n;
    int32_t value;
  };
  for (const Case c : {Case{1, 0}, Case{10'000, 25}, Case{10'001, 27}, Case{100'000, 50}, Case{100'001, 55},
                       Case{400'000, 70}, Case{400'001, 78}, Case{1'000'000, 90}, Case{1'000'001, 90},
                       Case{10'000'000, 99}, Case{10'000'001, 99}, Case{5'000'000'000ull, 99}}) {
    EXPECT_EQ(ScanProgress::valueFor(c.n), c.value) << c.n;
  }
}

TEST(SpaceScanner, ProgressCountsTheRootAndEveryItemFromAFileStatus) {
  Harness h(/*fakeClock=*/true);
  const std::set<uint64_t> at = {10'000, 10'001, 100'001, 10'000'001};
  auto& big = h.reader.folders["/r"];
  big.generatedFiles = 10'000'000;  // with the root: 10,000,001 counted items
  big.generatedBlocks = 1;
  big.beforeGenerated = [&](uint64_t i) {
    // File i is item i + 2, because i starts at 0 and the root is item 1. For i = 9998 that is
    // item 10,000. The clock then moves on a second, far past the 1 ms interval, so just this
    // item's report gets out.
    if (at.count(i + 2)) h.fakeNs += 1'000'000'000;  // lets the next report out
  };
  h.reader.folders["/r"].entries = {dir("d"), {"l", EntryKind::kSymbolicLink, std::nullopt}};
  ScanOutcome out = h.scan("/r");
  ASSERT_EQ(out.code, 100);
  // Folders and links from the listing are counted when their level is read,
  // so the generated files are items 2 to 10,000,001 of the root's level.
  ASSERT_EQ(h.reports.size(), 5u);
  // The root's own report passes before the clock has moved; the four others match the four
  // numbers in `at`.
  EXPECT_EQ(h.reports[0].value, 0);
  EXPECT_EQ(h.reports[0].path, "/r");
  const std::vector<std::pair<int32_t, std::string>> want = {
      {25, "/r/g9998"}, {27, "/r/g9999"}, {55, "/r/g99999"}, {99, "/r/g9999999"}};
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(h.reports[i + 1].value, want[i].first);
    EXPECT_EQ(h.reports[i + 1].path, want[i].second);
  }
  EXPECT_EQ(h.progress->counted(), 10'000'002u);  // and then the folder d
  // The same number as above from another sum: the files, d and the link are entries of the root,
  // while the counter has the root itself but not the link, which has no status.
  EXPECT_EQ(asDir(out.root.get()).count, 10'000'002u);
  EXPECT_EQ(asDir(out.root.get()).children.size(), 50u);
  EXPECT_EQ(out.root->size, 10'000'000ull * 512);
}

// With an interval of 0 time holds nothing back, so the missing third value is due to the rule
// alone: 100 items would give less than the 30 already shown and are dropped, while an equal value
// passes.
TEST(SpaceScanner, ReportedValuesNeverFall) {
  std::vector<int32_t> seen;
  ScanProgress p([&](int32_t v, const std::string&) { seen.push_back(v); }, {}, std::chrono::milliseconds(0));
  p.report(20'000, "a");
  p.report(100, "b");
  p.report(20'000, "c");
  EXPECT_EQ(seen, (std::vector<int32_t>{30, 30}));
}

// Each folder owns the next one, so freeing them by plain recursion would nest a million
// destructor calls and could overflow the stack.
TEST(SpaceScanner, FreeingAVeryDeepTreeKeepsTheStack) {
  ItemPtr root = makeFolder("/r", nullptr, false);
  DirItem* at = static_cast<DirItem*>(root.get());
  for (int i = 0; i < 1'000'000; ++i) {
    ItemPtr sub = makeFolder("a", at, true);
    // The raw pointer is taken before the owner is moved into the parent's list. It stays valid
    // because the move hands over ownership and leaves the folder where it is.
    DirItem* next = static_cast<DirItem*>(sub.get());
    at->children.push_back(std::move(sub));
    at = next;
  }
  // The counter is shared by the whole process, so only the difference is compared: a million
  // subfolders and the root.
  const uint64_t before = ItemCounters::freed.load();
  root.reset();
  EXPECT_GE(ItemCounters::freed.load() - before, 1'000'001u);  // other tests' trees may go meanwhile
}
