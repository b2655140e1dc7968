// The system clone (task type 0) through the task module on a macsim demo
// machine: the commands it drives in their order (macsim's call log), the
// Preboot repair and the quarantine rule on the target, a stop during the
// restore that ends only the engine's own restore, and each failure's code.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "../ProgressLog.h"
#include "FuncLayer/LibOsClone/OsClone.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/TaskModule/Clone/CloneTasks.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "support/MacsimMachine.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vctest::ProgressLog;
using Argv = std::vector<std::string>;

constexpr char kQuarantine[] = "user.com.apple.quarantine";

// Runs the restore as this user: the tests have no administrator.
class DirectLauncher : public vc::PrivilegedLauncher {
 public:
  vc::ProcessResult run(const vc::ProcessSpec& spec) override { return vc::ProcessRunner::shared().run(spec); }
};

bool quarantined(const std::string& path) { return ::getxattr(path.c_str(), kQuarantine, nullptr, 0) >= 0; }

void quarantine(const std::string& path) {
  ASSERT_EQ(::setxattr(path.c_str(), kQuarantine, "0081;5f", 7, 0), 0) << path;
}

int32_t code(OsClone::Failure f) { return static_cast<int32_t>(f); }

class SystemCloneOnMacsim : public ::testing::Test {
 protected:
  void SetUp() override {
    target = machine.attach(machine.makeImage("target.img", 600ull << 20));
    ASSERT_FALSE(target.empty());
    setScript(0);
    device->GetAllDiskInfoResume();
    CloneTaskEnvironment env;
    env.osClone.launcher = &launcher;
    env.osClone.restoreDelay = 0ms;
    env.osClone.repairDelay = 0ms;
    env.power = nullptr;
    TaskEngines engines;
    engines.clone = std::make_shared<CloneTasks>(env);
    module.SetEngines(engines);
    module.SetDeviceModule(device);
  }

  void setScript(int intervalMs, int exitStatus = 0) {
    auto m = machine.machine();
    m["asr"] = {{"lines", nlohmann::json::array()}, {"exitStatus", exitStatus}, {"lineIntervalMs", intervalMs}};
    machine.writeMachine(m);
  }

  // Create, parameters, callback, start (on this thread, as the screen
  // does); the callback sees every report; answers the final value.
  int64_t clone(ProgressLog& log, const std::function<void(int64_t, uint32_t)>& onReport = {}) {
    const uint64_t id = module.CreateTask(0);
    EXPECT_NE(id, 0u);
    int64_t err = 0;
    EXPECT_TRUE(module.AddTaskParameter(5, TaskParam("/dev/disk0"), &err)) << err;
    EXPECT_TRUE(module.AddTaskParameter(6, TaskParam("/dev/" + target), &err)) << err;
    auto inner = log.callback();
    module.setPgCallback([inner, onReport](TASK_PROGRESSTYPE type, uint64_t task, int64_t value, uint32_t step) {
      inner(type, task, value, step);
      if (onReport) onReport(value, step);
    });
    EXPECT_TRUE(module.StartTask(id));
    const int64_t value = log.waitFinal(120s);
    module.RemoveTaskParameterById(id, "");
    return value;
  }

  // The calls that change something or copy, in order, without the disk
  // tool's reading verbs.
  std::vector<Argv> actions() const {
    std::vector<Argv> out;
    for (const auto& c : machine.calls()) {
      Argv argv = c.value("argv", Argv{});
      const std::string tool = c.value("tool", "");
      if (tool == "diskutil" && !argv.empty() &&
          (argv[0] == "list" || argv[0] == "info" || argv[0] == "listFilesystems" ||
           (argv[0] == "apfs" && argv.size() > 1 && argv[1].rfind("list", 0) == 0))) {
        continue;
      }
      if (tool == "df" || tool == "system_profiler") continue;
      argv.insert(argv.begin(), tool);
      out.push_back(argv);
    }
    return out;
  }

  vctest::MacsimMachine machine;
  std::string target;
  DirectLauncher launcher;
  std::shared_ptr<DeviceModule> device = std::make_shared<DeviceModule>();
  TaskModule module;
};

TEST_F(SystemCloneOnMacsim, DrivesTheCommandsInOrderAndRepairsTheTarget) {
  fs::create_directories(machine.path("System/Volumes/Preboot/Cryptexes/OS"));
  vctest::writeFile(machine.path("System/Volumes/Preboot/Cryptexes/OS/os.dmg"), "cryptex");
  // Approved.app is clean on the running system except for one inner file;
  // Downloaded.app carries the quarantine on the bundle itself.
  fs::create_directories(machine.path("Applications/Approved.app/Contents"));
  vctest::writeFile(machine.path("Applications/Approved.app/Contents/Info.plist"), "a");
  quarantine(machine.path("Applications/Approved.app/Contents/Info.plist"));
  fs::create_directories(machine.path("Applications/Downloaded.app/Contents"));
  vctest::writeFile(machine.path("Applications/Downloaded.app/Contents/Info.plist"), "d");
  quarantine(machine.path("Applications/Downloaded.app"));
  quarantine(machine.path("Applications/Downloaded.app/Contents/Info.plist"));
  machine.clearCalls();

  ProgressLog log;
  ASSERT_EQ(clone(log), 100);
  EXPECT_EQ(log.finals(), 1);
  std::vector<uint32_t> stages;
  int64_t last = -1;
  for (const auto& r : log.reports()) {
    EXPECT_GE(r.value, last);
    last = r.value;
    if (stages.empty() || stages.back() != r.code) stages.push_back(r.code);
  }
  EXPECT_EQ(stages.front(), OsClone::kStageStart);
  EXPECT_EQ(stages.back(), OsClone::kStageRepair);

  const std::string root = machine.root();
  const std::string systemMount = root + "/Volumes/Macintosh HD";
  const std::vector<Argv> expected = {
      {"diskutil", "erasedisk", "APFS", "TarnwickOsClone", "/dev/" + target},
      {"asr", "restore", "--no-personalization", "--noprompt", "--source", "/", "--target", "/dev/disk8s1", "--erase",
       "--verbose", "--puppetstrings"},
      {"diskutil", "mountDisk", "disk8s3"},
      {"cp", "-af", root + "/System/Volumes/Preboot/Cryptexes/OS/os.dmg", root + "/Volumes/Preboot/Cryptexes/OS/os.dmg"},
      {"xattr", "-p", "com.apple.quarantine", root + "/Applications/Approved.app"},
      {"xattr", "-r", "-d", "com.apple.quarantine", systemMount + "/Applications/Approved.app"},
      {"xattr", "-p", "com.apple.quarantine", root + "/Applications/Downloaded.app"},
  };
  auto seen = actions();
  // The two bundles come in the folder's order.
  if (seen.size() == expected.size() && seen[4].back() != expected[4].back()) {
    std::rotate(seen.begin() + 4, seen.begin() + 5, seen.end());
  }
  EXPECT_EQ(seen, expected);

  EXPECT_EQ(vctest::readFile(root + "/Volumes/Preboot/Cryptexes/OS/os.dmg"), "cryptex");
  EXPECT_FALSE(quarantined(systemMount + "/Applications/Approved.app/Contents/Info.plist"));
  EXPECT_TRUE(quarantined(systemMount + "/Applications/Downloaded.app"));
  EXPECT_TRUE(quarantined(systemMount + "/Applications/Downloaded.app/Contents/Info.plist"));
}

// The stop ends the restore the engine started (its process group) and
// nothing else: another process named asr keeps running.
TEST_F(SystemCloneOnMacsim, AStopDuringTheRestoreEndsOnlyItsOwnRestore) {
  const std::string other = machine.path("bystander/asr");
  fs::create_directories(fs::path(other).parent_path());
  fs::copy_file("/bin/sleep", other);
  const pid_t bystander = ::fork();
  if (bystander == 0) {
    ::execl(other.c_str(), "asr", "60", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  setScript(150);  // the restore takes about three seconds
  std::mutex m;
  std::condition_variable cv;
  bool restoring = false;
  std::thread stopper([&] {
    std::unique_lock lock(m);
    if (cv.wait_for(lock, 60s, [&] { return restoring; })) module.StopTask();
  });
  ProgressLog log;
  const int64_t end = clone(log, [&](int64_t, uint32_t step) {
    if (step != OsClone::kStageRestore) return;
    std::lock_guard lock(m);
    restoring = true;
    cv.notify_all();
  });
  stopper.join();
  EXPECT_EQ(end, code(OsClone::kCanceled));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(log.finals(), 1);
  // The restore did not finish: the target holds the erased volume alone.
  std::vector<std::string> names;
  const auto m2 = machine.machine();
  for (const auto& c : m2["containers"]) {
    if (c.value("store", "") != target + "s2") continue;
    for (const auto& v : c["volumes"]) names.push_back(v.value("name", ""));
  }
  EXPECT_EQ(names, Argv{"TarnwickOsClone"});
  int status = 0;
  EXPECT_EQ(::waitpid(bystander, &status, WNOHANG), 0) << "the other asr still runs";
  ::kill(bystander, SIGKILL);
  ::waitpid(bystander, &status, 0);
}

TEST_F(SystemCloneOnMacsim, EachFailureEndsWithItsCode) {
  fs::create_directories(machine.path("System/Volumes/Preboot/Cryptexes"));
  struct Case {
    const char* what;
    std::function<void()> arrange;
    int64_t expected;
  };
  const std::vector<Case> cases = {
      {"the erase fails", [&] { machine.injectFault("diskutil", {"erasedisk"}, 1, "", "", 1); },
       code(OsClone::kEraseFailed)},
      {"the restore fails", [&] { setScript(0, 3); }, code(OsClone::kRestoreFailed)},
      {"the Preboot volume does not mount",
       [&] {
         setScript(0);
         machine.injectFault("diskutil", {"mountDisk"}, 1, "", "", 1);
       },
       code(OsClone::kMountPrebootFailed)},
      // A volume named Preboot is there, but none has the Preboot role.
      {"no Preboot role",
       [&] {
         auto m = machine.machine();
         for (auto& c : m["containers"]) {
           for (auto& v : c["volumes"]) {
             if (v.value("name", "") == "Preboot") v["roles"] = nlohmann::json::array();
           }
         }
         machine.writeMachine(m);
       },
       code(OsClone::kNoPreboot)},
  };
  for (const Case& c : cases) {
    c.arrange();
    ProgressLog log;
    EXPECT_EQ(clone(log), c.expected) << c.what;
    EXPECT_EQ(log.finals(), 1) << c.what;
  }
}

}  // namespace
