// Every step of a speed test ends with a result or an error, in bounded
// time, whatever the benchmark tool does.
#include <gtest/gtest.h>
#include <unistd.h>

#include "FuncLayer/LibDiskPerf/SpeedTestHarness.h"
#include "support/MacsimMachine.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kDocument =
    R"({"jobs": [{"read": {"bw_bytes": 10485760, "iops": 2560, "clat_ns": {"mean": 3000000}},)"
    R"( "write": {"bw_bytes": 5242880, "iops": 1280, "clat_ns": {"mean": 6000000}}}]})";

// Gone, or a zombie waiting for its new parent.
bool processGone(pid_t pid) {
  // Looks up to 500 times, 10 ms apart, so it gives up after about five seconds.
  for (int i = 0; i < 500; ++i, std::this_thread::sleep_for(10ms)) {
    // Signal 0 delivers nothing; the call only tells whether the process can be signalled.
    if (::kill(pid, 0) != 0) return true;
    const std::string stat = vctest::readFile("/proc/" + std::to_string(pid) + "/stat");
    // The state letter follows the command name, which is in parentheses and may itself contain
    // one, hence the search from the end. close + 2 skips the parenthesis and a space.
    const size_t close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') return true;
  }
  return false;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

class SpeedTestFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    // The grace periods are kept short so that a hanging tool is ended well within the ten seconds
    // the tests allow.
    DiskPerfTimings t = vctest::fastTimings();
    t.toolGrace = 500ms;
    t.stopGrace = 200ms;
    t.drainLimit = 2s;
    core.setTimings(t);
    core.setTaskElapseTime(1);
    recorder.attach(core);
    param = vctest::smallRun(dir.path());
  }

  // Prepares, runs, and waits for the one result of the run.
  DiskPerfResult run(const std::string& tool) {
    core.setToolFullPath(tool);
    EXPECT_TRUE(core.startPrepareTask(param));
    // Preparation goes on after startPrepareTask returns, so the detection is started only once
    // its callback has come.
    EXPECT_TRUE(recorder.waitUntil([&] { return !recorder.prepared.empty(); }));
    EXPECT_TRUE(core.startDiskPerfDetect(param));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(recorder.waitUntil([&] { return !recorder.results.empty(); }, 30s));
    elapsed = std::chrono::steady_clock::now() - start;
    // The extra wait gives an unwanted second result time to arrive before the results are
    // counted.
    std::this_thread::sleep_for(100ms);
    const auto results = recorder.copy(recorder.results);
    EXPECT_EQ(results.size(), 1u);
    // An empty list has already failed the check above; the default record avoids calling front on
    // nothing.
    return results.empty() ? DiskPerfResult{} : results.front();
  }

  DiskPerfCore core;
  vctest::SpeedTestRecorder recorder;
  vctest::TempDir dir;
  DiskPerfTaskParam param;
  std::chrono::steady_clock::duration elapsed{};
};

TEST_F(SpeedTestFailure, TheToolsOwnMessageBeforeItsJsonIsTheError) {
  const std::string fio = core.toolFullPath();
  if (::access(fio.c_str(), X_OK) != 0) GTEST_SKIP() << "no benchmark tool";
  ASSERT_EQ(::mkdir((dir / "a folder").c_str(), 0755), 0);
  // The real tool ends on its own here; a loaded machine may take it past the
  // short grace the hanging-tool tests use.
  DiskPerfTimings t = vctest::fastTimings();
  t.toolGrace = 20s;
  t.stopGrace = 200ms;
  t.drainLimit = 2s;
  core.setTimings(t);
  // The real tool, pointed at a folder instead of the test file.
  const auto result = run(vctest::script(dir, "fio-folder",
                                         "#!/bin/sh\necho run >> '" + dir / "runs" + "'\nexec '" + fio +
                                             "' \"$@\" '--filename=" + dir / "a folder" + "'\n"));
  // The last digit of the code is the failed step, here 1.
  EXPECT_EQ(result.iRetCode, -0x01060001);
  EXPECT_EQ(result.iStepType, 1);
  EXPECT_EQ(result.strErrInfo.value_or("").rfind("fio: pid=0, err=21", 0), 0u) << result.strErrInfo.value_or("");
  EXPECT_EQ(result.dSpeed, 0.0);
  // Each of the four steps counts for 25 percent, and the failed step is still reported as done.
  EXPECT_EQ(recorder.copy(recorder.progress).back(), std::make_pair(1, 25.0));
  EXPECT_EQ(core.curTaskStatus(), 2);
  EXPECT_EQ(vctest::readFile(dir / "runs"), "run\n") << "no later step starts";
  // The test file is removed after a failure too, but the folder the tool was pointed at stays.
  EXPECT_FALSE(exists(dir / "tarnwick_disk_perf.data"));
  EXPECT_TRUE(exists(dir / "a folder"));
}

TEST_F(SpeedTestFailure, OutputThatNeverParsesStillEndsTheStep) {
  const auto result = run(vctest::script(dir, "garbage", "#!/bin/sh\nprintf '{ \"jobs\": [ {{{ '\nexit 0\n"));
  EXPECT_EQ(result.iRetCode, -0x01060001);
  // The unfinished document becomes the message, without its trailing space. An exit status of 0
  // does not make the step a success.
  EXPECT_EQ(result.strErrInfo, "{ \"jobs\": [ {{{");
  EXPECT_LT(elapsed, 10s);
}

TEST_F(SpeedTestFailure, AStepWithoutFiguresEndsTheRunWithItsError) {
  // Figures for steps 1 to 3, none for the last one.
  const auto result = run(vctest::script(
      dir, "quiet-last",
      std::string("#!/bin/sh\ncase \"$*\" in *--name=test-rand-write*) exit 0;; esac\necho '") + kDocument + "'\n"));
  EXPECT_EQ(result.iRetCode, -0x01060004);
  EXPECT_EQ(result.iStepType, 4);
  EXPECT_EQ(result.strErrInfo, "the benchmark tool measured nothing");
  // A failure in the last step does not discard the results of the earlier ones.
  for (int step = 1; step <= 3; ++step) EXPECT_TRUE(core.stepResult(step)) << step;
  // 5242880 / 1048576 = 5.0, while the read side of the same document would give 10.0.
  EXPECT_DOUBLE_EQ(core.stepResult(3)->dSpeed, 5.0);  // a write step reads "write"
  EXPECT_DOUBLE_EQ(core.stepResult(1)->dDelay, 3.0);
  EXPECT_EQ(recorder.copy(recorder.progress).back(), std::make_pair(4, 100.0));
  EXPECT_FALSE(exists(dir / "tarnwick_disk_perf.data"));
}

TEST_F(SpeedTestFailure, AToolThatHangsIsEndedWithItsGroup) {
  // The shell starts sleep as a child and notes its process id. Ending only the shell would leave
  // sleep running, which the last check would catch.
  const auto result = run(vctest::script(dir, "hang", "#!/bin/sh\nsleep 60 &\necho $! > '" + dir / "child" +
                                                           "'\nwait\n"));
  EXPECT_EQ(result.iRetCode, -0x01060001);
  EXPECT_NE(result.strErrInfo.value_or("").find("did not end"), std::string::npos);
  EXPECT_LT(elapsed, 10s);
  const pid_t child = std::atoi(vctest::readFile(dir / "child").c_str());
  // atoi gives 0 for an empty file, and a signal call on process 0 would address the test's own
  // group.
  ASSERT_GT(child, 0);
  EXPECT_TRUE(processGone(child));
}

TEST_F(SpeedTestFailure, AToolThatCannotStartFailsItsStep) {
  const auto result = run(dir / "no-such-tool");
  EXPECT_EQ(result.iRetCode, -0x01060001);
  // A failed start is reported through the step's result like other errors, and the message names
  // the tool.
  EXPECT_NE(result.strErrInfo.value_or("").find("no-such-tool"), std::string::npos);
}

TEST(SpeedTestVolumes, AnUnlockedVolumeWithoutAMountPointIsRefused) {
  vctest::MacsimMachine machine;
  DiskPerfCore core;
  core.setTimings(vctest::fastTimings());
  vctest::SpeedTestRecorder recorder;
  recorder.attach(core);
  DiskPerfTaskParam param = vctest::smallRun("");
  // Being encrypted lets the entry pass the parameter check without a mount point, so
  // startPrepareTask returns true and the refusal comes later, through the prepare callback.
  param.diskPerfEntry->bEncrypted = true;
  param.diskPerfEntry->diskIdentifer = "disk1s9";  // no such volume: nothing gets a mount point
  param.diskPerfEntry->decrptPwd = "secret";
  ASSERT_TRUE(core.startPrepareTask(param));
  ASSERT_TRUE(recorder.waitUntil([&] { return !recorder.prepared.empty(); }));
  EXPECT_FALSE(recorder.prepared.front());
  // An empty mount point joined with the file name would be a path in the root folder.
  EXPECT_FALSE(exists("/tarnwick_disk_perf.data"));
  EXPECT_FALSE(core.testFilePath());
}

}  // namespace
