/*
 * Checks the machine-wide services of TwkCoreService: sleep prevention, lid settings, shutdown and
 * reboot, system facts, folders, disk access and the login item. Power tests hand the service a
 * vc::Power that can refuse, and read back which assertions are still active. Most other tests run
 * against a simulated machine that records each tool's arguments, so they compare recorded calls
 * as well as results. Tools started without waiting have to be polled for before their calls can
 * be compared.
 */
#include "FuncLayer/LibDevMan/TwkCoreService.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "FuncLayer/MacsimHelpers.h"
#include "FuncLayer/Public/SimulatedTool.h"
#include "FuncLayer/ScopedEnv.h"
#include "FuncLayer/ScriptedTools.h"
#include "Platform/Paths.h"
#include "Platform/ProcessRunner.h"
#include "Platform/SystemLog.h"
#include "Platform/Workspace.h"
#include "support/MacsimMachine.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using vctest::Argv;
using vctest::callsOf;
namespace fs = std::filesystem;

// Refuses the assertions of the reasons named, grants the others.
class RefusingPower : public vc::Power {
 public:
  explicit RefusingPower(std::vector<std::string> refused) : refused_(std::move(refused)) {}
  // An id of 0 stands for a refusal. A refused request reaches neither kinds_ nor the base class,
  // so reasons() does not list it afterwards.
  AssertionId create(Kind kind, const std::string& reason) override {
    if (std::find(refused_.begin(), refused_.end(), reason) != refused_.end()) return 0;
    kinds_.emplace_back(reason, kind);
    return Power::create(kind, reason);
  }
  // The kind each granted assertion was asked for, by reason, in creation order.
  std::vector<std::pair<std::string, Kind>> kinds() const { return kinds_; }
  // Reads the assertions still active in the base class, so a released one disappears here, while
  // kinds_ keeps every granted one.
  std::vector<std::string> reasons() const {
    std::vector<std::string> out;
    for (const auto& [id, reason] : active()) out.push_back(reason);
    return out;
  }

 private:
  std::vector<std::string> refused_;
  std::vector<std::pair<std::string, Kind>> kinds_;
};

// Two calls take three assertions: preventSystemSleep() takes the display and the disk one,
// keepTaskRunningEvenScreenLock() the third. Both log the same line on success.
TEST(TwkCoreServicePowerTest, PreventSystemSleepHoldsDisplayAndDiskAssertions) {
  RefusingPower power({});
  TwkCoreService service(&power);
  vc::SystemLog::Capture log;
  EXPECT_TRUE(service.preventSystemSleep());
  EXPECT_TRUE(service.keepTaskRunningEvenScreenLock());
  EXPECT_EQ(power.reasons(),
            (std::vector<std::string>{"PreventUserIdleDisplaySleep", "MyAppPreventDiskSleep", "MyAppTaskRunning"}));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"System sleep prevented.", "System sleep prevented."}));
  using Kind = vc::Power::Kind;
  EXPECT_EQ(power.kinds(), (std::vector<std::pair<std::string, Kind>>{
                               {"PreventUserIdleDisplaySleep", Kind::PreventDisplaySleep},
                               {"MyAppPreventDiskSleep", Kind::PreventDiskIdle},
                               {"MyAppTaskRunning", Kind::PreventIdleSleep}}));

  service.recoverSystemSleep();
  EXPECT_EQ(power.reasons(), std::vector<std::string>{"MyAppPreventDiskSleep"}) << "the disk-idle one stays";
  // A second recovery finds nothing left to release and must change nothing.
  service.recoverSystemSleep();
  EXPECT_EQ(power.reasons(), std::vector<std::string>{"MyAppPreventDiskSleep"});
}

// The result of preventSystemSleep() follows the display assertion alone: it is false here
// although the disk one was granted and stays active.
TEST(TwkCoreServicePowerTest, ARefusedDisplayAssertionStillTakesTheDiskOne) {
  RefusingPower power({"PreventUserIdleDisplaySleep", "MyAppTaskRunning"});
  TwkCoreService service(&power);
  vc::SystemLog::Capture log;
  EXPECT_FALSE(service.preventSystemSleep());
  EXPECT_FALSE(service.keepTaskRunningEvenScreenLock());
  EXPECT_EQ(power.reasons(), std::vector<std::string>{"MyAppPreventDiskSleep"});
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"Failed to prevent system sleep.", "Failed to prevent system sleep."}));
  // Neither refused assertion left an id to release, so recovery has to cope with having none.
  service.recoverSystemSleep();
  EXPECT_EQ(power.reasons().size(), 1u);
}

// GoogleTest builds a new fixture object for each test, so changed settings, injected faults and
// captured log lines belong to one test.
class TwkCoreServiceMacsimTest : public ::testing::Test {
 protected:
  vctest::MacsimMachine machine;
  vc::SystemLog::Capture log;

  // Waits for a detached tool to leave its call (a bound only against hanging).
  std::vector<Argv> awaitCallsOf(const std::string& tool) {
    // Polls every 20 ms and returns at the first recorded call. After 30 seconds it returns an
    // empty list, which makes the caller's comparison fail instead of hanging the run.
    for (auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;) {
      auto calls = callsOf(machine, tool);
      if (!calls.empty()) return calls;
      std::this_thread::sleep_for(20ms);
    }
    return {};
  }
  void setSystem(const std::string& key, const nlohmann::json& value) {
    // Reads the whole machine description, changes one key under "system" and writes it back, so
    // that the other settings survive.
    auto m = machine.machine();
    m["system"][key] = value;
    machine.writeMachine(m);
  }
};

// Recovery writes fixed values: sleep goes back to 5 minutes whatever it was before, as no pmset
// call reads the old setting first. The order of the six commands is part of the check.
TEST_F(TwkCoreServiceMacsimTest, LidSettingsRunAllThreePmsetCommands) {
  TwkCoreService service;
  EXPECT_TRUE(service.preventLaptopSleepWhenLidClose());
  EXPECT_TRUE(service.recoverLaptopSleepWhenLidClose());
  EXPECT_EQ(callsOf(machine, "pmset"), (std::vector<Argv>{{"-b", "sleep", "0"},
                                                          {"-b", "disablesleep", "1"},
                                                          {"-a", "networkoversleep", "1"},
                                                          {"-b", "sleep", "5"},
                                                          {"-b", "disablesleep", "0"},
                                                          {"-a", "networkoversleep", "0"}}));
}

TEST_F(TwkCoreServiceMacsimTest, AFailingPmsetCommandDoesNotStopTheOthers) {
  // The fault matches the leading arguments, so only the first of the three commands fails. The
  // other two still run, and one failure is enough to make the result false.
  machine.injectFault("pmset", {"-b", "sleep"}, 1, "", "pmset: failed\n");
  TwkCoreService service;
  EXPECT_FALSE(service.preventLaptopSleepWhenLidClose());
  EXPECT_EQ(callsOf(machine, "pmset").size(), 3u);
}

TEST_F(TwkCoreServiceMacsimTest, ShutdownAndRebootReachOnlyTheSimulatedTools) {
  // Returns without waiting for the tool, so its call may not be recorded yet; hence
  // awaitCallsOf() here and plain callsOf() in the waiting variant below.
  TwkCoreService::shutDownNow();
  EXPECT_EQ(awaitCallsOf("shutdown"), (std::vector<Argv>{{"-h", "now"}}));
  TwkCoreService::rebootNow();
  // The nested braces mean one call without arguments, which differs from the empty list returned
  // when the wait runs out.
  EXPECT_EQ(awaitCallsOf("reboot"), (std::vector<Argv>{{}}));
}

TEST_F(TwkCoreServiceMacsimTest, AWaitedShutdownReportsTheToolsAnswer) {
  // The preset text shows that a success leaves the caller's string alone.
  std::string reason = "untouched";
  EXPECT_TRUE(TwkCoreService::shutDownNowAndWait(&reason));
  EXPECT_EQ(reason, "untouched");
  EXPECT_EQ(callsOf(machine, "shutdown"), (std::vector<Argv>{{"-h", "now"}}));

  machine.injectFault("shutdown", {"-h"}, 1, "", "shutdown: NOT super-user\n", 1);
  EXPECT_FALSE(TwkCoreService::shutDownNowAndWait(&reason));
  // The tool's error text becomes the reason without its final newline. When the tool fails
  // silently, as with status 3 below, the reason is made from the status.
  EXPECT_EQ(reason, "shutdown: NOT super-user");
  machine.injectFault("shutdown", {"-h"}, 3, "", "", 1);
  EXPECT_FALSE(TwkCoreService::shutDownNowAndWait(&reason));
  EXPECT_EQ(reason, "the shutdown tool answered 3");
}

TEST(TwkCoreServiceToolsTest, WithoutASimulatedShutdownNothingStarts) {
  // A tools folder without shutdown or reboot, and a PATH whose shutdown would
  // record being started: neither may run.
  vctest::ScriptedTools tools;
  // This folder comes first in PATH, so a lookup by bare name would find these scripts before the
  // system's tools. Each one would append its name to the marker file.
  vctest::TempDir bin;
  const std::string marker = bin / "started";
  for (const char* name : {"shutdown", "reboot", "pmset"}) {
    vctest::writeFile(bin / name, "#!/bin/sh\necho " + std::string(name) + " >> '" + marker + "'\n");
    ::chmod((bin / name).c_str(), 0755);
  }
  vctest::ScopedEnv path("PATH", bin.path() + ":" + std::getenv("PATH"));
  // Establishes the precondition: with no simulated tool to be found, whatever starts later could
  // only come from another place.
  for (const char* tool : {"/sbin/shutdown", "/sbin/reboot", "/usr/bin/pmset"}) {
    EXPECT_EQ(SimulatedTool::path(tool), std::nullopt) << tool;
  }
  // These two calls return nothing to check, so the marker file is what would show that they had
  // started a tool from PATH.
  TwkCoreService::shutDownNow();
  TwkCoreService::rebootNow();
  std::string reason;
  EXPECT_FALSE(TwkCoreService::shutDownNowAndWait(&reason));
  EXPECT_EQ(reason, "the shutdown tool is not available");
  EXPECT_FALSE(TwkCoreService().preventLaptopSleepWhenLidClose());
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(TwkCoreServiceMacsimTest, SystemNameAndProtectionComeFromTheMachine) {
  EXPECT_EQ(TwkCoreService::getSystemName(), "macOS");
  setSystem("productName", "Mac OS X");
  EXPECT_EQ(TwkCoreService::getSystemName(), "Mac OS X");
  TwkCoreService service;
  EXPECT_TRUE(service.getIsSystemSipProtectEnabled());
  // The same service object sees the change, so the protection state is read anew on each call.
  setSystem("sipEnabled", false);
  EXPECT_FALSE(service.getIsSystemSipProtectEnabled());
}

TEST_F(TwkCoreServiceMacsimTest, FoldersLieUnderTheConsoleUsersHome) {
  const std::string home = vc::Paths::consoleUserHome();
  EXPECT_EQ(TwkCoreService::getUserHomeDirPath(), home);
  // Started as the superuser for the console user: HOME is root's own.
  vctest::ScopedEnv rootHome("HOME", "/root");
  const std::string support = TwkCoreService::getAppSupportPath();
  // rfind() with position 0 can match only at the start, so this asks whether the path begins with
  // the console user's home, although HOME now says "/root".
  EXPECT_EQ(support.rfind(home + "/", 0), 0u) << support;
  EXPECT_EQ(fs::path(support).filename(), "com.tarnwick.Volcraft");
  EXPECT_TRUE(fs::is_directory(support));
  // A second call meets the folder already in place and must give the same path.
  EXPECT_EQ(TwkCoreService::getAppSupportPath(), support);
}

TEST_F(TwkCoreServiceMacsimTest, FullDiskAccessLogsOnlyTheOutcome) {
  const std::string safari = *TwkCoreService::getUserHomeDirPath() + "/Library/Safari";
  // The check depends on the Safari folder in the user's home: while that is missing the answer is
  // false, and once it exists and can be read the answer is true.
  EXPECT_FALSE(TwkCoreService::hasFullDiskAccess());
  fs::create_directories(safari);
  // Gives the folder a recognisable file name, so that the last check can show that names found
  // there stay out of the log.
  vctest::writeFile(safari + "/Bookmarks-of-someone.plist", "private");
  EXPECT_TRUE(TwkCoreService::hasFullDiskAccess());
  EXPECT_TRUE(log.contains("hasFullDiskAccess : 1"));
  EXPECT_FALSE(log.contains("Bookmarks-of-someone"));
}

TEST_F(TwkCoreServiceMacsimTest, FullDiskAccessRequestAsksForTheSettingsPane) {
  struct AskedWorkspace : vc::Workspace {
    // Records the request and answers false, so no settings window opens; the size check below
    // also shows that a refusal is not followed by a second attempt.
    bool openURL(const std::string& url) override {
      asked.push_back(url);
      return false;
    }
    std::vector<std::string> asked;
  } workspace;
  vc::Workspace::setShared(&workspace);
  TwkCoreService::requestFullDiskAuthorization();
  // Must come before the ASSERT, which leaves the test on failure: the workspace is a local
  // object, and the shared pointer would outlive it.
  vc::Workspace::setShared(nullptr);
  ASSERT_EQ(workspace.asked.size(), 1u);
  EXPECT_NE(workspace.asked.front().find("Privacy_AllFiles"), std::string::npos);
}

TEST_F(TwkCoreServiceMacsimTest, TheLoginItemIsAnAutostartEntryWrittenReplacedAndRemoved) {
  const std::string file = vc::Paths::autostartFolder() + "/com.tarnwick.Volcraft.autoloader.desktop";
  EXPECT_EQ(TwkCoreService::loginItemPath(), file);
  ASSERT_FALSE(fs::exists(vc::Paths::autostartFolder()));
  // With nothing to remove the answer is false, even though the autostart folder itself does not
  // exist yet.
  EXPECT_FALSE(TwkCoreService::removeAppFromLoginItems());
  // The property list an earlier build wrote goes with the switch.
  const std::string old = vc::Paths::launchAgentsFolder() + "/com.tarnwick.Volcraft.autoloader.plist";
  ASSERT_TRUE(vc::Paths::makeFolders(vc::Paths::launchAgentsFolder()));
  vctest::writeFile(old, "<plist/>");
  EXPECT_TRUE(TwkCoreService::addAppToLoginItems());
  // Spoils the entry so that the second call has to replace the content; an existing file must not
  // be taken as already done.
  vctest::writeFile(file, "stale");
  EXPECT_TRUE(TwkCoreService::addAppToLoginItems());
  EXPECT_FALSE(fs::exists(old));

  // desktop-file-validate, not our own reader, says the entry is sound.
  vc::ProcessSpec validate;
  validate.program = "desktop-file-validate";
  validate.args = {file};
  const vc::ProcessResult checked = vc::ProcessRunner::shared().run(validate);
  // The validator may not be installed. In that case started is false and this check is passed
  // over, while the checks on the text and the mode still apply.
  if (checked.started) EXPECT_TRUE(checked.ok() && checked.out.empty()) << checked.out << checked.err;
  const std::string exe = fs::read_symlink("/proc/self/exe").string();
  const std::string text = vctest::readFile(file);
  if (exe.find_first_of(" \"'\\$`%") == std::string::npos)  // AutostartEntryTest quotes the other paths
    EXPECT_NE(text.find("\nExec=\"" + exe + "\" loginlaunch\n"), std::string::npos) << text;
  // The mask keeps just the permission bits; 0644 lets the owner write and everybody read, with no
  // execute bit.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0644));

  EXPECT_TRUE(TwkCoreService::removeAppFromLoginItems());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(TwkCoreService::removeAppFromLoginItems());
}

TEST(TwkCoreServiceDeathTest, ForceQuitEndsTheProcessWithStatusZero) {
  // The "threadsafe" style runs the test binary again for the child instead of continuing from a
  // bare fork, which matters when threads may exist. The exit happens in that child, so the test
  // run itself goes on.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(TwkCoreService::forceQuitApp(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
