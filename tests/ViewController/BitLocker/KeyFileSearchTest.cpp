// The key-file search over folders laid out by each test, and once over the
// mounted volumes of a macsim demo machine as the device model lists them.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>

#include "Shared/NotificationNames.h"
#include "Shared/UserInfoKeys.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "Platform/NotificationCenter.h"
#include "Platform/SecretText.h"
#include "ViewController/Main/Bottom/BitLocker/BitLockerKeyFileFindManager/BitLockerKeyFileFindThread.h"
#include "ViewController/Main/Bottom/BitLocker/BitLockerKeyFileFindManager/RecoveryKeyText.h"
#include "support/MacsimMachine.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vctest::TempDir;

const std::string kId1 = "294BC732-F82F-404C-A2CE-D1094ED59506";
const std::string kId2 = "4381F759-C4F8-4DE0-BB61-FC33A831BDA5";
const std::string kKey = "363770-230505-096371-652674-567006-579150-291038-408111";

std::string utf16le(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

void put(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Report {
  int64_t search = -1;
  std::optional<std::string> file, key;
};

// Runs one search over `roots` (external volumes mounted there) and waits
// for its reports.
struct Search {
  explicit Search(std::optional<std::vector<std::string>> ids = std::vector<std::string>{kId1, kId2}) : ids(ids) {
    token = center.addObserver(NotificationName::bitLockerFindResult, [this](const vc::Notification& n) {
      Report r;
      if (auto s = n.get<int64_t>(UserInfoKey::bitlockerFindResultSearch)) r.search = *s;
      if (auto f = n.get<std::string>(UserInfoKey::bitlockerFindResultRecoveryFile)) r.file = *f;
      if (auto k = n.get<vc::SecretText>(UserInfoKey::bitlockerFindResultRecoveryKey)) r.key = k->text();
      std::lock_guard lock(m);
      reports.push_back(r);
      arrived.notify_all();
    });
  }
  std::shared_ptr<BitLockerKeyFileFindThread> start(const std::vector<std::string>& roots) {
    UIDiskEntry disk;
    disk.isExternal = true;
    for (const auto& root : roots) {
      UIVolumeEntry v;
      v.mountPoint = root;
      disk.pArrVolume.push_back(v);
    }
    return start(std::vector<UIDiskEntry>{disk});
  }
  std::shared_ptr<BitLockerKeyFileFindThread> start(const std::vector<UIDiskEntry>& disks) {
    thread = std::make_shared<BitLockerKeyFileFindThread>(center, 7);
    if (hook) thread->setEntryHook(hook);
    if (ids) thread->setRecoveryKey(*ids);
    thread->getVolumeMoutPoint(disks);
    thread->start();
    return thread;
  }
  bool wait(std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(m);
    return arrived.wait_for(lock, limit, [&] { return !reports.empty(); });
  }
  Report only() {
    EXPECT_TRUE(wait());
    EXPECT_TRUE(finished());
    std::lock_guard lock(m);
    EXPECT_EQ(reports.size(), 1u);
    return reports.empty() ? Report{} : reports.front();
  }
  bool finished() {
    for (int i = 0; i < 1000 && !thread->isFinished(); ++i) std::this_thread::sleep_for(1ms);
    return thread->isFinished();
  }

  std::optional<std::vector<std::string>> ids;
  std::function<void(const std::string&)> hook;
  vc::NotificationCenter center;
  vc::ObserverToken token;
  std::shared_ptr<BitLockerKeyFileFindThread> thread;
  std::mutex m;
  std::condition_variable arrived;
  std::vector<Report> reports;
};

TEST(KeyFileSearch, FindsKeyFilesAndKeyTextsWithinTheDepthAndPassesOverTheRest) {
  struct Case {
    const char* what;
    std::string file, bytes;
    bool hit;
    std::string key = {};
  };
  const std::string text = utf16le("Recovery key identifier: " + kId2 + "\r\nRecovery key:\r\n" + kKey + "\r\n");
  const std::string big = text + std::string(4u << 20, '\0');
  const std::vector<Case> cases = {
      {"key file in the root", kId2 + ".BEK", "k", true},
      {"key file one folder down, any case and prefix", "SUB/Backup of " + kId1 + ".bek", "k", true},
      {"hidden key file", ".hidden/" + kId1 + ".bek", "k", true},
      {"key file two folders down", "A/B/" + kId1 + ".bek", "k", false},
      {"text after the extension", kId1 + ".bek.old", "k", false},
      {"another volume's id", "6E1C7E31-0000-0000-0000-000000000000.bek", "k", false},
      {"UTF-16LE text with the second id", "SUB/key.TXT", text, true, kKey},
      {"the same text in UTF-8", "key.txt", "Recovery key identifier: " + kId2 + "\n" + kKey + "\n", false},
      {"text over 4 MiB", "key.txt", big, false},
      {"text with the id but no key", "key.txt", utf16le(kId1 + " 123456-123456"), false},
      {"text with a key but no id", "key.txt", utf16le("id 00000000 " + kKey), false},
      {"odd-length text", "key.txt", text + "x", false},
      {"lone surrogate", "key.txt", text + std::string("\x00\xD8", 2), false},
  };
  for (const Case& c : cases) {
    TempDir volume;
    put(volume / c.file, c.bytes);
    Search s;
    s.start({volume.path()});
    const Report r = s.only();
    EXPECT_EQ(r.search, 7) << c.what;
    EXPECT_EQ(r.file.has_value(), c.hit) << c.what;
    if (c.hit) EXPECT_EQ(*r.file, volume / c.file) << c.what;
    EXPECT_EQ(r.key.value_or(""), c.key) << c.what;
  }
}

TEST(KeyFileSearch, LinksDevicesAndUnreadablePlacesAreNotFollowed) {
  TempDir elsewhere, volume;
  put(elsewhere / (kId1 + ".bek"), "k");
  put(elsewhere / ("deep/" + kId1 + ".bek"), "k");
  fs::create_symlink(elsewhere / (kId1 + ".bek"), volume / ("link " + kId1 + ".bek"));
  fs::create_directory_symlink(elsewhere.path(), volume / "linked folder");
  ASSERT_EQ(::mkfifo((volume / "pipe.txt").c_str(), 0600), 0);  // would block a reader
  put(volume / "locked/x.txt", "x");
  ::chmod((volume / "locked").c_str(), 0);
  Search s;
  s.start({"/nonexistent/volume", volume.path()});
  EXPECT_FALSE(s.only().file);
  ::chmod((volume / "locked").c_str(), 0700);
}

// Entries that vanish between the folder's listing and their turn (deleted
// by the pause point) are passed over; the rest of the folder is searched.
TEST(KeyFileSearch, AnEntryDeletedDuringTheSearchLeavesTheRestOfItsFolder) {
  TempDir volume;
  const std::string keyFile = volume / (kId1 + ".bek");
  for (int i = 0; i < 24; ++i) put(volume / ("note " + std::to_string(i) + ".txt"), "x");
  put(keyFile, "k");
  Search s;
  int deletedBeforeKey = 0;
  bool keySeen = false;
  s.hook = [&](const std::string& path) {
    if (path == keyFile) keySeen = true;
    else if (fs::remove(path) && !keySeen) ++deletedBeforeKey;
  };
  s.start({volume.path()});
  EXPECT_EQ(s.only().file, keyFile);
  ASSERT_GT(deletedBeforeKey, 0) << "the key file came first: nothing was shown";
}

// Once its owner has cut it off, a search posts nothing: the centre may be
// gone by the time the walk ends.
TEST(KeyFileSearch, ASearchCutOffFromItsCentrePostsNothing) {
  TempDir volume;
  put(volume / (kId1 + ".bek"), "k");
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  Search s;
  s.hook = [&, released, first = true](const std::string&) mutable {
    if (!first) return;
    first = false;
    entered.set_value();
    released.wait();
  };
  s.start({volume.path()});
  ASSERT_EQ(entered.get_future().wait_for(10s), std::future_status::ready);
  s.thread->forgetCenter();
  release.set_value();
  ASSERT_TRUE(s.finished());
  EXPECT_FALSE(s.wait(50ms));
}

TEST(KeyFileSearch, BreadthFirstEveryRootBeforeAnyFolderBelowOne) {
  TempDir a, b;
  put(a / ("SUB/" + kId1 + ".bek"), "k");
  put(b / (kId2 + ".bek"), "k");
  Search s;
  s.start({a.path(), b.path()});
  EXPECT_EQ(s.only().file, b / (kId2 + ".bek"));
}

TEST(KeyFileSearch, OnlyMountedVolumesOfExternalDisksAreSearched) {
  TempDir internal, unmounted;
  put(internal / (kId1 + ".bek"), "k");
  UIDiskEntry in;
  in.pArrVolume.push_back(UIVolumeEntry{});
  in.pArrVolume.back().mountPoint = internal.path();
  UIDiskEntry ext;
  ext.isExternal = true;
  ext.pArrVolume.push_back(UIVolumeEntry{});  // no mount point
  ext.pArrVolume.push_back(UIVolumeEntry{});
  ext.pArrVolume.back().mountPoint = "";
  Search s;
  s.start(std::vector<UIDiskEntry>{in, ext});
  EXPECT_FALSE(s.only().file);
}

TEST(KeyFileSearch, WithoutIdsNothingIsPostedAndAnEmptyListFindsNothing) {
  TempDir volume;
  put(volume / (kId1 + ".bek"), "k");
  Search none(std::nullopt);
  none.start({volume.path()});
  EXPECT_TRUE(none.finished());
  EXPECT_FALSE(none.wait(50ms));

  Search empty(std::vector<std::string>{});
  empty.start({volume.path()});
  EXPECT_FALSE(empty.only().file);
}

TEST(KeyFileSearch, ACancelEndsTheSearchPromptlyWithOneReportAndNoHit) {
  // Many large texts to read: the walk is far from its end when the cancel
  // comes, and a key file waits in every folder.
  TempDir volume;
  for (int i = 0; i < 128; ++i) {
    const std::string folder = volume / ("F" + std::to_string(i));
    fs::create_directories(folder);
    for (int j = 0; j < 8; ++j) {
      const std::string path = folder + "/" + std::to_string(j) + ".txt";
      std::ofstream(path).close();
      fs::resize_file(path, 4u << 20);  // sparse zeros: valid text without an id
    }
    put(folder + "/zz " + kId1 + ".bek", "k");
  }
  Search s;
  s.start({volume.path()});
  std::this_thread::sleep_for(20ms);
  const auto cancelled = std::chrono::steady_clock::now();
  s.thread->cancel();
  ASSERT_TRUE(s.wait());
  // A walk that never looked at the cancel would read 4 GiB here: seconds,
  // where a busy machine can still take a few hundred milliseconds to stop.
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 1s);
  const Report r = s.only();
  EXPECT_FALSE(r.file);
  EXPECT_FALSE(r.key);
  std::this_thread::sleep_for(20ms);
  std::lock_guard lock(s.m);
  EXPECT_EQ(s.reports.size(), 1u);
}

TEST(KeyFileSearch, TheKeyIsTheFirstKeyShapedStretchWhereverItStands) {
  struct Case {
    std::string text, key;
  };
  const std::string letters = "ABCDEF-ABCDEF-ABCDEF-ABCDEF-ABCDEF-ABCDEF-ABCDEF-ABCDEF";
  for (const Case& c : {Case{kKey + " " + letters, kKey}, Case{"x" + letters, letters},
                        Case{"1" + kKey, kKey},  // a first group of seven: from its second character
                        Case{kKey + "9", kKey}, Case{kKey.substr(0, 54), ""}, Case{"", ""},
                        Case{"363770-230505-096371-652674-567006-579150-291038_408111", ""}}) {
    EXPECT_EQ(RecoveryKeyText::firstKey(RecoveryKeyText::utf16(c.text)), c.key) << c.text;
  }
}

TEST(KeyFileSearch, FindsAKeyFileOnTheDemoMachinesStick) {
  vctest::MacsimMachine machine;
  DeviceModule::Services services;
  DeviceModule device(services);
  const auto disks = std::async(std::launch::async, [&] { return device.GetAllDiskInfoResume(); }).get();
  std::string stick;
  for (const auto& d : disks)
    for (const auto& v : d.pArrVolume)
      if (v.volumeName == "STICK" && v.mountPoint) stick = *v.mountPoint;
  ASSERT_EQ(stick, machine.path("Volumes/STICK"));
  put(stick + "/Keys/" + kId2 + ".BEK", "k");
  Search s;
  s.start(disks);
  EXPECT_EQ(s.only().file, stick + "/Keys/" + kId2 + ".BEK");
}

}  // namespace
