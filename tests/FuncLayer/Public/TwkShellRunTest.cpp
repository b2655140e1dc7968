/*
 * Runs real commands through TwkShellRun and checks what comes back: a parsed property list, a
 * success flag, the collected output or an exit status. The calls that take a shell line and those
 * that take a program with its arguments are tested apart, each with failures, time limits and
 * input. SystemLog::Capture objects hold what is logged during the calls. Tests that involve
 * diskutil use scripted tools or a simulated machine.
 */
#include "FuncLayer/Public/TwkShellRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "FuncLayer/ScopedEnv.h"
#include "FuncLayer/ScriptedTools.h"
#include "Platform/SystemLog.h"
#include "support/MacsimMachine.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using vctest::ScopedEnv;
using vctest::ScriptedTools;
using vctest::TempDir;

// Far below the 30 seconds the commands sleep, so an early end comes from the limit and not from
// the command.
constexpr auto kShortLimit = 300ms;

const char* kDictPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict><key>Name</key><string>disk9</string></dict></plist>\n";

// The text is put between single quotes as it is, so it must contain none. The %s format keeps
// percent signs and backslashes in it literal.
std::string printing(const std::string& text) { return "printf '%s' '" + text + "'"; }

TEST(TwkShellRunTest, DoCommandParsesAPropertyListWhateverTheExitStatus) {
  auto value = TwkShellRun::DoCommand(printing(kDictPlist) + "; exit 1");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->string("Name"), "disk9");
}

TEST(TwkShellRunTest, DoCommandWithoutAPropertyListGivesNothing) {
  // Both commands exit with 0, so it is the output that decides.
  EXPECT_FALSE(TwkShellRun::DoCommand("true"));
  EXPECT_FALSE(TwkShellRun::DoCommand("echo not a list"));
}

TEST(TwkShellRunTest, DoCommandCollectsOutputLargerThanAPipe) {
  // About 600 KiB of XML: the child blocks unless the pipe is drained while it runs.
  const std::string line = "<string>0123456789abcdef0123456789</string>";
  // yes repeats the line until head has passed on 15000 of them, so a smaller array would mean
  // that output was lost.
  auto value = TwkShellRun::DoCommand("echo '<plist version=\"1.0\"><array>'; yes '" + line +
                                      "' | head -n 15000; echo '</array></plist>'");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->array().size(), 15000u);
}

TEST(TwkShellRunTest, ExecuteCommandAnswersByExitStatusAndLogsOnlyFailures) {
  {
    vc::SystemLog::Capture log;
    EXPECT_TRUE(TwkShellRun::ExecuteCommand("exit 0"));
    EXPECT_TRUE(log.lines().empty());
  }
  vc::SystemLog::Capture log;
  EXPECT_FALSE(TwkShellRun::ExecuteCommand("exit 3"));
  // The command prints nothing, so only the prefix is left. Comparing the whole list also shows
  // that one failure logs one line.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"ErrorInfo: "});
  EXPECT_FALSE(TwkShellRun::ExecuteCommand("echo busy; echo not-logged >&2; exit 1"));
  // Standard output alone is logged; the text sent to standard error is missing from the line.
  EXPECT_EQ(log.lines().back(), "ErrorInfo: busy\n");
}

TEST(TwkShellRunTest, CommandsPastTheTimeLimitFailAndAreLogged) {
  struct Case {
    const char* what;
    std::string command;
  };
  // The second case shows that an exit status of 0 does not turn a timeout into success. In the
  // third a termination request alone would leave the command running for its full 30 seconds.
  const Case cases[] = {
      {"sleeps", "sleep 30"},
      {"traps the termination request and exits 0", "trap 'exit 0' TERM; sleep 30 & wait"},
      {"ignores the termination request", "trap '' TERM; sleep 30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vc::SystemLog::Capture log;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(TwkShellRun::ExecuteCommand(c.command, kShortLimit));
    // The bound leaves a slow machine plenty of room above 300ms but stays under 30s, so waiting
    // for the sleep to finish would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s) << "the limit must end the child";
    EXPECT_TRUE(log.contains("Task terminated due to timeout."));
    EXPECT_TRUE(log.contains("ErrorInfo: "));
  }
}

TEST(TwkShellRunTest, DoCommandPastTheTimeLimitParsesWhatArrived) {
  vc::SystemLog::Capture log;
  // The array is still open when the limit strikes, so the part that arrived does not parse.
  EXPECT_FALSE(TwkShellRun::DoCommand("echo '<plist version=\"1.0\"><array>'; sleep 30", kShortLimit));
  EXPECT_TRUE(log.contains("Task terminated due to timeout."));
}

// A tool that floods its output fails at the cap instead of filling the
// memory until the time limit: the command fails whatever it would exit with,
// a property list before the flood is not taken as the answer.
TEST(TwkShellRunTest, AFloodOfOutputFailsAtTheCap) {
  const auto bound = 30s;  // only so that a regression ends; the cap comes long before
  vc::SystemLog::Capture log;
  EXPECT_FALSE(TwkShellRun::ExecuteCommand("yes", bound));
  EXPECT_FALSE(TwkShellRun::ExecuteCommand("trap 'exit 0' TERM; yes; exit 0", bound));
  EXPECT_FALSE(TwkShellRun::DoCommand(printing(kDictPlist) + "; yes", bound));
  // False means nullopt here, not empty output: partial output is dropped once the cap is passed.
  EXPECT_FALSE(TwkShellRun::executeCommand("/usr/bin/yes", {}));
  EXPECT_EQ(TwkShellRun::executeCommandWithRetCode("/usr/bin/yes", {}), -1);
  EXPECT_TRUE(log.contains("Task terminated: its output passed the limit."));
  EXPECT_FALSE(log.contains("Task terminated due to timeout."));
}

TEST(TwkShellRunTest, ExecuteCommandFeedsStandardInput) {
  vc::SystemLog::Capture log;
  // cat returns at the end of its input, so the call has to close the pipe after writing or the
  // command would wait until its limit.
  EXPECT_TRUE(TwkShellRun::ExecuteCommand("test \"$(cat)\" = \"pa'ss word\"", std::string("pa'ss word")));
  EXPECT_FALSE(TwkShellRun::ExecuteCommand("test \"$(cat)\" = other", std::string("pa'ss word")));
}

TEST(TwkShellRunTest, DoCommandInThreadLeavesNoFileBehind) {
  TempDir tmp;
  // The blanks and the quote in the name would break a shell line that used a temporary path
  // without proper quoting.
  const std::string folder = tmp / "it's a temp";
  std::filesystem::create_directory(folder);
  ScopedEnv env("TMPDIR", folder);

  auto value = TwkShellRun::DoCommandInThread(printing(kDictPlist));
  ASSERT_TRUE(value);
  EXPECT_EQ(value->string("Name"), "disk9");
  EXPECT_FALSE(TwkShellRun::DoCommandInThread("echo nothing useful"));
  // An empty array is a valid property list, yet it counts as no result here.
  EXPECT_FALSE(TwkShellRun::DoCommandInThread("printf '<plist version=\"1.0\"><array/></plist>'"));
  // Checked after the failed calls too, so they must clean up just as the successful one does.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(TwkShellRunTest, DoCommandInThreadCallsMayOverlap) {
  constexpr int kThreads = 6;
  // Sized before the threads start, so each writes to its own element and no lock is needed.
  std::vector<std::optional<vc::PlistValue>> results(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([i, &results] {
      // The sleep makes the runs overlap. Each prints its own number, so output mixed up between
      // calls would show as a wrong N or a failed parse.
      results[i] = TwkShellRun::DoCommandInThread(
          "sleep 0.2; printf '<plist version=\"1.0\"><dict><key>N</key><integer>" + std::to_string(i) +
          "</integer></dict></plist>'");
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) {
    ASSERT_TRUE(results[i]) << i;
    EXPECT_EQ(results[i]->integer("N"), i);
  }
}

TEST(TwkShellRunTest, DirectFormCollectsBothStreamsAndTheStatus) {
  EXPECT_EQ(TwkShellRun::executeCommand("/bin/sh", {"-c", "echo only-error >&2"}), "only-error\n");
  // b goes to standard error but keeps its place between a and c, which collecting the two streams
  // separately would not ensure.
  EXPECT_EQ(TwkShellRun::executeCommand("/bin/sh", {"-c", "echo a; echo b >&2; echo c"}), "a\nb\nc\n");
  // Octal 377 and 376 are the bytes 0xFF and 0xFE, which never occur in UTF-8. Such output gives
  // nullopt, not a damaged string.
  EXPECT_EQ(TwkShellRun::executeCommand("/bin/sh", {"-c", "printf '\\377\\376'"}), std::nullopt);
  EXPECT_EQ(TwkShellRun::executeCommandWithRetCode("/bin/sh", {"-c", "exit 1"}), 1);
  EXPECT_EQ(TwkShellRun::executeCommandWithRetCode("/bin/sh", {"-c", "exit 0"}), 0);
}

TEST(TwkShellRunTest, DirectFormWithAMissingProgramDoesNotEndTheProcess) {
  // A program that cannot start gives an empty string, the same as one that prints nothing; the
  // nonzero status below tells them apart.
  EXPECT_EQ(TwkShellRun::executeCommand("/nonexistent/tool", {}), "");
  EXPECT_NE(TwkShellRun::executeCommandWithRetCode("/nonexistent/tool", {}), 0);
}

TEST(TwkShellRunTest, DirectFormWithInputHasTheTimeLimit) {
  EXPECT_EQ(TwkShellRun::executeCommandWithInput("/bin/sh", {"-c", "test \"$(cat)\" = secret"}, "secret"), 0);
  EXPECT_EQ(TwkShellRun::executeCommandWithInput("/bin/sh", {"-c", "exit 4"}, "secret"), 4);
  vc::SystemLog::Capture log;
  // -1 lies outside the 0 to 255 of normal exit statuses, so a timeout cannot be confused with
  // one.
  EXPECT_EQ(TwkShellRun::executeCommandWithInput("/bin/sh", {"-c", "sleep 30"}, "secret", kShortLimit), -1);
  EXPECT_TRUE(log.contains("Task terminated due to timeout."));
}

TEST(TwkShellRunTest, RunShellWithArgumentsHandsBackTheOperationAndStatus) {
  vc::SystemLog::Capture log;
  std::optional<int> seenType;
  // No command can exit with -100, so it would show that the block never ran.
  int32_t seenStatus = -100;
  TwkShellRun::runShellWithArguments("echo done; exit 2", std::any(7), [&](const std::any& op, int32_t status) {
    seenType = std::any_cast<int>(op);
    seenStatus = status;
  });
  // Read without waiting: the block must have run before the call returned, as it writes to these
  // locals by reference.
  EXPECT_EQ(seenType, 7);
  EXPECT_EQ(seenStatus, 2);
  // The output is logged without the ErrorInfo prefix, even though the status is 2.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"done\n"});
  TwkShellRun::runShellWithArguments("true", {}, nullptr);  // no block: nothing to call
}

TEST(TwkShellRunTest, ShellLinesFindTheSimulatedTools) {
  ScriptedTools tools;
  // The script writes its argument count and third argument to a file beside itself. A name split
  // at the blank would give "4:My" instead of "3:My Disk".
  tools.add("diskutil", "echo \"$#:$3\" > \"$(dirname \"$0\")/seen\"");
  EXPECT_TRUE(TwkShellRun::ExecuteCommand("diskutil rename disk4s1 'My Disk'"));
  EXPECT_EQ(vctest::readFile(tools.file("seen")), "3:My Disk\n") << "a quoted blank stays inside one argument";
  // A full path must reach the script as well, not the machine's own diskutil.
  EXPECT_TRUE(TwkShellRun::ExecuteCommand("/usr/sbin/diskutil a 'b c' d"));
  EXPECT_EQ(vctest::readFile(tools.file("seen")), "3:d\n");
}

// G-1 has just a Data volume, G-2 has one plus a volume with the given role. Taking the first
// group would therefore give the wrong answer for System.
std::string volumeGroups(const std::string& role) {
  return "<plist version=\"1.0\"><dict><key>Containers</key><array><dict><key>VolumeGroups</key><array>"
         "<dict><key>APFSVolumeGroupUUID</key><string>G-1</string><key>Volumes</key><array>"
         "<dict><key>Role</key><string>Data</string></dict></array></dict>"
         "<dict><key>APFSVolumeGroupUUID</key><string>G-2</string><key>Volumes</key><array>"
         "<dict><key>Role</key><string>Data</string></dict>"
         "<dict><key>Role</key><string>" + role + "</string></dict></array></dict>"
         "</array></dict></array></dict></plist>";
}

TEST(TwkShellRunTest, GetOSGroupUUIDFindsTheGroupOfTheSystemVolume) {
  struct Case {
    std::string output;
    std::optional<std::string> group;
  };
  // The role must match in case, so "system" finds no group.
  const Case cases[] = {
      {volumeGroups("System"), "G-2"},
      {volumeGroups("system"), std::nullopt},
      {volumeGroups("Data"), std::nullopt},
      {"garbage", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    ScriptedTools tools;
    // With any other arguments the script exits with 9 and prints nothing, so the G-2 case also
    // checks the exact command line.
    tools.add("diskutil", "[ \"$*\" = 'apfs listVolumeGroups -plist' ] || exit 9\nprintf '%s' '" + c.output + "'");
    EXPECT_EQ(TwkShellRun::GetOSGroupUUID(), c.group);
  }
}

TEST(TwkShellRunTest, GetOSGroupUUIDOfTheSimulatedSystem) {
  vctest::MacsimMachine machine;
  std::string group;
  const nlohmann::json records = machine.machine();
  // The expected group is taken from the machine's records: that of a volume whose single role is
  // System.
  for (const auto& c : records["containers"]) {
    for (const auto& v : c["volumes"]) {
      const auto roles = v.value("roles", std::vector<std::string>());
      if (roles.size() == 1 && roles.front() == "System") group = v.value("groupUuid", std::string());
    }
  }
  // An empty group would mean the records hold no such volume, leaving nothing to compare with.
  ASSERT_FALSE(group.empty());
  EXPECT_EQ(TwkShellRun::GetOSGroupUUID(), group);
}

}  // namespace
