#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "Platform/UserDefaults.h"
#include "support/TempDir.h"

using nlohmann::json;
using vc::UserDefaults;

TEST(UserDefaults, MissingKeysReadAsEmpty) {
  UserDefaults d(vc::makeMemoryDefaultsStore());
  EXPECT_FALSE(d.boolValue("none"));
  EXPECT_EQ(d.intValue("none"), 0);
  EXPECT_EQ(d.doubleValue("none"), 0.0);
  EXPECT_EQ(d.stringValue("none"), "");
  EXPECT_TRUE(d.value("none").is_null());
}

// Each row: the registered default, the stored value, and what each getter gives.
TEST(UserDefaults, MistypedValuesReadAsTheDefault) {
  struct Row {
    json registered;
    json stored;
    bool b;
    long long i;
    double r;
    std::string s;
  };
  const Row rows[] = {
      {true, "yes", true, 0, 0, "yes"},           // a text for a bool key
      {7, true, true, 7, 7, ""},                  // a bool for an int key
      {7, 2.5, false, 7, 2.5, ""},                // a real for an int key
      {7, 18446744073709551615ull, false, 7, 18446744073709551615.0, ""},  // too large for long long
      {1.5, 3, false, 3, 3, ""},                  // an integer is a fine double
      {"en", 42, false, 42, 42, "en"},            // a number for a text key
      {false, json::array({1}), false, 0, 0, ""},  // a list for anything
      {json(), true, true, 0, 0, ""},             // no default: the stored value or the empty form
  };
  for (const auto& row : rows) {
    UserDefaults d(vc::makeMemoryDefaultsStore());
    if (!row.registered.is_null()) d.registerDefaults({{"k", row.registered}});
    d.set("k", row.stored);
    SCOPED_TRACE(row.registered.dump() + " / " + row.stored.dump());
    EXPECT_EQ(d.boolValue("k"), row.b);
    EXPECT_EQ(d.intValue("k"), row.i);
    EXPECT_EQ(d.doubleValue("k"), row.r);
    EXPECT_EQ(d.stringValue("k"), row.s);
    EXPECT_EQ(d.value("k"), row.stored);
  }
}

TEST(UserDefaults, RemoveAndNullFallBackToTheDefault) {
  UserDefaults d(vc::makeMemoryDefaultsStore());
  d.registerDefaults({{"autoCheckUpdate", true}, {"currentLanguageCode", "en"}});
  d.set("autoCheckUpdate", false);
  d.set("currentLanguageCode", "de");
  EXPECT_FALSE(d.boolValue("autoCheckUpdate"));
  d.remove("autoCheckUpdate");
  d.set("currentLanguageCode", json());
  EXPECT_TRUE(d.boolValue("autoCheckUpdate"));
  EXPECT_EQ(d.stringValue("currentLanguageCode"), "en");
  d.registerDefaults({{"currentLanguageCode", "fr"}});  // a later registration replaces the default
  EXPECT_EQ(d.stringValue("currentLanguageCode"), "fr");
}

TEST(UserDefaults, ObserversRunAfterStoringAndMayWriteBack) {
  UserDefaults d(vc::makeMemoryDefaultsStore());
  std::vector<std::string> seen;
  auto onTasking = d.observe("isTasking", [&](const std::string& key) {
    seen.push_back(key + "=" + d.value(key).dump());  // the new value is already there
    d.set("taskingName", d.boolValue("isTasking") ? "clone" : "");
  });
  auto onName = d.observe("taskingName", [&](const std::string& key) { seen.push_back(key + "=" + d.value(key).dump()); });
  d.set("isTasking", true);
  d.remove("isTasking");
  EXPECT_EQ(seen, (std::vector<std::string>{"isTasking=true", "taskingName=\"clone\"", "isTasking=null",
                                            "taskingName=\"\""}));
  d.set("other", 1);
  EXPECT_EQ(seen.size(), 4u);
}

TEST(UserDefaults, RemovedObserversAreNotCalled) {
  UserDefaults d(vc::makeMemoryDefaultsStore());
  int first = 0, second = 0;
  vc::ObserverToken secondToken;
  auto firstToken = d.observe("k", [&](const std::string&) {
    ++first;
    secondToken.reset();  // removed during the round, before its turn
  });
  secondToken = d.observe("k", [&](const std::string&) { ++second; });
  d.set("k", 1);
  firstToken.reset();
  d.set("k", 2);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);

  auto late = std::make_unique<UserDefaults>(vc::makeMemoryDefaultsStore());
  vc::ObserverToken outliving = late->observe("k", [](const std::string&) {});
  late.reset();
  outliving.reset();  // the defaults are gone; nothing to do
}

TEST(UserDefaults, ConcurrentWritersAndReaders) {
  vctest::TempDir dir;
  UserDefaults d(vc::makeFileDefaultsStore(dir / "prefs/d.json"));
  std::atomic<int> notified{0};
  auto token = d.observe("shared", [&](const std::string&) { ++notified; });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        d.set("shared", i);
        d.set("own" + std::to_string(t), i);
        (void)d.intValue("shared");
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(notified.load(), 100);
  UserDefaults reread(vc::makeFileDefaultsStore(dir / "prefs/d.json"));
  for (int t = 0; t < 4; ++t) EXPECT_EQ(reread.intValue("own" + std::to_string(t)), 24);
}

// A reader that reloads the file while one write is on disk and another is
// still waiting for its turn must not drop the waiting one. The window is
// narrow, so the scene is played a few times.
TEST(FileDefaultsStore, ReadersDuringWritesLoseNoChange) {
  constexpr int kWriters = 4, kWrites = 20;
  for (int round = 0; round < 4; ++round) {
    vctest::TempDir dir;
    const std::string path = dir / "d.json";
    UserDefaults d(vc::makeFileDefaultsStore(path));
    std::atomic<bool> writing{true};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
      readers.emplace_back([&] {
        while (writing) (void)d.intValue("own0");
      });
    }
    std::vector<std::thread> writers;
    for (int t = 0; t < kWriters; ++t) {
      writers.emplace_back([&, t] {
        for (int i = 1; i <= kWrites; ++i) d.set("own" + std::to_string(t), i);
      });
    }
    for (auto& t : writers) t.join();
    writing = false;
    for (auto& t : readers) t.join();
    UserDefaults reread(vc::makeFileDefaultsStore(path));
    for (int t = 0; t < kWriters; ++t) {
      const std::string key = "own" + std::to_string(t);
      ASSERT_EQ(d.intValue(key), kWrites) << key << " in round " << round;
      ASSERT_EQ(reread.intValue(key), kWrites) << key << " in round " << round;
    }
  }
}

TEST(FileDefaultsStore, WritesThroughAtomically) {
  vctest::TempDir dir;
  std::string path = dir / "Preferences/Volcraft.defaults.json";  // the folder does not exist yet
  UserDefaults a(vc::makeFileDefaultsStore(path));
  UserDefaults b(vc::makeFileDefaultsStore(path));
  a.set("showMenuBarIcon", true);
  a.set("name", "Disk «Ω»");
  EXPECT_TRUE(b.boolValue("showMenuBarIcon"));  // another instance sees the write
  b.set("count", 3);
  EXPECT_EQ(a.intValue("count"), 3);
  a.remove("name");
  EXPECT_EQ(b.stringValue("name"), "");

  json file = json::parse(vctest::readFile(path));
  EXPECT_EQ(file, (json{{"showMenuBarIcon", true}, {"count", 3}}));
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir / "Preferences")) (void)e, ++entries;
  EXPECT_EQ(entries, 1) << "a temporary file was left behind";
}

TEST(FileDefaultsStore, SurvivesABadFile) {
  vctest::TempDir dir;
  std::string path = dir / "d.json";
  std::string deep(100000, '[');
  for (const std::string& bad : {std::string("{\"k\": tru"), std::string("\xff\xfe garbage"), std::string("[1,2]"),
                                 std::string("\"text\""), std::string(""), deep}) {
    vctest::writeFile(path, bad);
    UserDefaults d(vc::makeFileDefaultsStore(path));
    d.registerDefaults({{"k", 5}});
    EXPECT_EQ(d.intValue("k"), 5);
    d.set("x", 1);
    EXPECT_EQ(json::parse(vctest::readFile(path)), (json{{"x", 1}}));
  }
  std::string tooDeep = std::string(600, '[') + std::string(600, ']');
  vctest::writeFile(path, "{\"k\": " + tooDeep + ", \"j\": 1}");
  EXPECT_TRUE(UserDefaults(vc::makeFileDefaultsStore(path)).value("j").is_null());
}

// Uses up every file descriptor the process may open (the soft limit
// lowered to a few above those open now) until destroyed.
class NoFreeDescriptors {
 public:
  NoFreeDescriptors() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit low = saved_;
    low.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, static_cast<rlim_t>(highestOpen() + 8));
    ::setrlimit(RLIMIT_NOFILE, &low);
    for (int fd; (fd = ::dup(0)) >= 0;) held_.push_back(fd);
  }
  ~NoFreeDescriptors() {
    for (int fd : held_) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved_);
  }
  bool exhausted() const {
    const int fd = ::dup(0);
    if (fd >= 0) ::close(fd);
    return fd < 0 && errno == EMFILE;
  }

 private:
  static int highestOpen() {
    int highest = 2;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
      highest = std::max(highest, std::stoi(e.path().filename().string()));
    }
    return highest;
  }
  rlimit saved_{};
  std::vector<int> held_;
};

// One failed read must not wipe the preferences: the values read before stay,
// the read is tried again next time, and the file is never written over.
TEST(FileDefaultsStore, AFileThatCannotBeReadKeepsTheValuesAndIsNeverWrittenOver) {
  vctest::TempDir dir;
  const std::string path = dir / "d.json";
  vctest::writeFile(path, R"({"a": 1})");
  UserDefaults d(vc::makeFileDefaultsStore(path));
  ASSERT_EQ(d.intValue("a"), 1);

  // A passing shortage of descriptors (EMFILE) while the file has changed.
  vctest::writeFile(path, R"({"a": 2, "b": 3})");
  {
    NoFreeDescriptors shortage;
    ASSERT_TRUE(shortage.exhausted());
    EXPECT_EQ(d.intValue("a"), 1);
  }
  EXPECT_EQ(d.intValue("a"), 2);
  EXPECT_EQ(d.intValue("b"), 3);

  // A file that stays unreadable (here: past the size a settings file may have).
  const std::string head = R"({"a": 2, "b": 3, "c": 4})";
  vctest::writeFile(path, head);
  std::filesystem::resize_file(path, (64u << 20) + 1);
  EXPECT_EQ(d.intValue("b"), 3);
  EXPECT_EQ(d.intValue("c"), 0);
  d.set("x", 9);
  EXPECT_EQ(d.intValue("x"), 9) << "the change lives on in memory";
  EXPECT_EQ(std::filesystem::file_size(path), (64u << 20) + 1);
  std::string start(head.size(), '\0');
  std::ifstream(path, std::ios::binary).read(start.data(), static_cast<std::streamsize>(start.size()));
  EXPECT_EQ(start, head);

  // Once readable again the file is what counts.
  vctest::writeFile(path, R"({"a": 5})");
  EXPECT_EQ(d.intValue("a"), 5);
  d.set("x", 1);
  EXPECT_EQ(json::parse(vctest::readFile(path)), (json{{"a", 5}, {"x", 1}}));
}

TEST(FileDefaultsStore, UnwritableFolderKeepsTheValueInMemory) {
  vctest::TempDir dir;
  vctest::writeFile(dir / "file", "x");
  UserDefaults d(vc::makeFileDefaultsStore(dir / "file/sub/d.json"));
  d.set("k", 9);
  EXPECT_EQ(d.intValue("k"), 9);
}

TEST(UserDefaultsStandard, LivesInThePreferencesFolder) {
  vctest::TempDir dir;
  const char* old = std::getenv("XDG_CONFIG_HOME");
  std::string saved = old ? old : "";
  ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  UserDefaults::standard().set("probe", "here");
  EXPECT_EQ(json::parse(vctest::readFile(dir / "volcraft/Preferences/Volcraft.defaults.json")).value("probe", ""),
            "here");
  if (old) {
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}
