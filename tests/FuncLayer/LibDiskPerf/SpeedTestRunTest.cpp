// The speed test with the real benchmark tool on small files in a temporary
// folder: live values, final figures equal to the tool's own, the stop, and
// the report read back by openpyxl.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "FuncLayer/LibDiskPerf/SpeedTestHarness.h"
#include "Platform/ProcessRunner.h"
#include "fmt/format.h"

namespace {

using namespace std::chrono_literals;
using vctest::SpeedTestRecorder;

// Drives DiskPerfCore from preparation through the four measured steps to the saved report, with
// the tool wrapped in shell scripts so that its output or process id can be seen from outside. A
// test starts a task, waits on the recorder for the matching callback, and only then looks at the
// files and figures. Preparation has to report before detection starts, because detection works on
// the file that preparation leaves. Python gives the independent second reading, of the tool's raw
// output and of the workbook. The remaining tests stop a run at different moments and check what
// stays on disk.
bool exists(const std::string& path) {
  struct stat st {};
  // lstat looks at the name itself, so even a link whose target is gone counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

nlohmann::json python(const std::string& program, const std::vector<std::string>& args) {
  vc::ProcessSpec spec;
  spec.program = "/usr/bin/python3";  // the system's, which has openpyxl
  spec.args = {"-c", program};
  // With -c, Python puts "-c" in sys.argv[0], so the first of these arguments is sys.argv[1] in
  // the program.
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  const vc::ProcessResult r = vc::ProcessRunner::shared().run(spec);
  EXPECT_TRUE(r.ok()) << r.err;
  // Exceptions are off: output that is not JSON gives a discarded value, which is neither an array
  // nor an object, so the callers' is_array and is_object checks catch it.
  return nlohmann::json::parse(r.out, nullptr, false);
}

// The figures of the tool's last document, read by Python from what the tool wrote.
const char* kFinalFigures = R"(
import json, sys
text, docs, at = open(sys.argv[1]).read(), [], 0
decoder = json.JSONDecoder()
while True:
    at = text.find('{', at)
    if at < 0: break
    doc, at = decoder.raw_decode(text, at)
    docs.append(doc)
side = docs[-1]['jobs'][-1][sys.argv[2]]
print(json.dumps([side['bw_bytes'] / 1048576.0, side['iops'], side['clat_ns']['mean'] / 1e6, len(docs)]))
)";

// Prints one JSON object: the non-empty cells keyed by coordinate, the merged ranges as text such
// as "A1:P1", and two short font lists whose order the test's expected arrays must match.
const char* kWorkbook = R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
cells = {c.coordinate: c.value for row in ws.iter_rows() for c in row if c.value is not None}
title = ws['A1']
print(json.dumps({'title': ws.title, 'cells': cells, 'merged': sorted(str(r) for r in ws.merged_cells.ranges),
                  'titleFont': [title.font.b, title.font.sz, title.border.left.style],
                  'contentFont': [ws['E15'].font.b, ws['E15'].font.sz, ws['E15'].alignment.horizontal]}))
)";

class SpeedTestRun : public ::testing::Test {
 protected:
  void SetUp() override {
    fio = core.toolFullPath();
    // A skip in SetUp also keeps the test body from running, so no test goes on without an
    // executable tool.
    if (::access(fio.c_str(), X_OK) != 0) GTEST_SKIP() << "no benchmark tool";
    core.setTimings(vctest::fastTimings());
    recorder.attach(core);
  }

  DiskPerfCore core;
  SpeedTestRecorder recorder;
  vctest::TempDir dir;
  std::string fio;
};

TEST_F(SpeedTestRun, EveryStepGivesLiveValuesAndTheToolsOwnFinalFigures) {
  // A wrapper keeps a copy of each step's output for the comparison.
  core.setToolFullPath(vctest::script(dir, "fio-tee",
                                      "#!/bin/bash\nname=$(printf '%s\\n' \"$@\" | sed -n 's/^--name=//p')\n'" + fio +
                                          "' \"$@\" | tee '" + dir.path() + "'/\"$name.out\"\nexit ${PIPESTATUS[0]}\n"));
  core.setTaskElapseTime(1);
  const std::string volume = dir / "speed test: data";  // a blank and the tool's file separator
  ASSERT_EQ(::mkdir(volume.c_str(), 0755), 0);
  const std::string testFile = volume + "/tarnwick_disk_perf.data";
  DiskPerfTaskParam param = vctest::smallRun(volume);

  ASSERT_TRUE(core.startPrepareTask(param));
  ASSERT_TRUE(recorder.waitUntil([&] { return !recorder.prepared.empty(); }));
  ASSERT_TRUE(recorder.prepared.front());
  struct stat st {};
  ASSERT_EQ(::lstat(testFile.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // The "16MB" of the task counts in binary units: 16 << 20 is 16777216 bytes.
  EXPECT_EQ(st.st_size, 16 << 20);
  // The file is filled with the character '1', so npos means that no other byte was found.
  EXPECT_EQ(vctest::readFile(testFile).find_first_not_of('1'), std::string::npos);

  ASSERT_TRUE(core.startDiskPerfDetect(param));
  ASSERT_TRUE(recorder.waitUntil([&] { return !recorder.results.empty(); }, 90s));
  const auto results = recorder.copy(recorder.results);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].iRetCode, 0) << results[0].strErrInfo.value_or("");
  EXPECT_EQ(results[0].iStepType, 4);
  EXPECT_EQ(core.curTaskStatus(), 0);
  // This is checked right after the result arrives, so the test file has to be removed before the
  // result callback is made.
  EXPECT_FALSE(exists(testFile));

  const auto live = recorder.copy(recorder.live);
  const char* names[] = {"test-seq-read", "test-rand-read", "test-seq-write", "test-rand-write"};
  for (int step = 1; step <= 4; ++step) {
    // The wrapper names each output after the tool's --name argument, so step 3 is read from
    // test-seq-write.out. Steps 1 and 2 take the "read" side of the job, steps 3 and 4 the "write"
    // side.
    const auto own = python(kFinalFigures, {dir / (std::string(names[step - 1]) + ".out"), step >= 3 ? "write" : "read"});
    ASSERT_TRUE(own.is_array()) << step;
    const auto result = core.stepResult(step);
    ASSERT_TRUE(result) << step;
    // The script divides bytes per second by 1048576, so 104857600 becomes 100.0. The tolerance is
    // relative, one part in 10^9, because the speed depends on the machine.
    EXPECT_NEAR(result->dSpeed, own[0].get<double>(), 1e-9 * own[0].get<double>()) << step;
    EXPECT_NEAR(result->dIops, own[1].get<double>(), 1e-6) << step;
    // Nanoseconds divided by 1e6 give milliseconds. The added 1e-12 keeps the tolerance above zero
    // if the mean itself is zero.
    EXPECT_NEAR(result->dDelay, own[2].get<double>(), 1e-9 * own[2].get<double>() + 1e-12) << step;
    EXPECT_GT(result->dSpeed, 0.0);
    std::vector<DiskPerfRealTimeReulst> ofStep;
    for (const auto& l : live) {
      if (l.iCurStep == step) ofStep.push_back(l);
    }
    ASSERT_FALSE(ofStep.empty()) << "live values of step " << step;
    // The last live value of a step must show its final figures, rounded to two decimals, and not
    // merely the last sample taken on the way.
    EXPECT_EQ(ofStep.back().strSpeed, fmt::format("{:.2f}", result->dSpeed));
    EXPECT_EQ(ofStep.back().strIops, fmt::format("{:.2f}", result->dIops));
  }
  EXPECT_EQ(results[0].dSpeed, core.stepResult(4)->dSpeed);

  const auto progress = recorder.copy(recorder.progress);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), std::make_pair(4, 100.0));
  // Each finished step adds a quarter, so step 2 has to report exactly 50.0; an approximate value
  // would not be found.
  for (auto quarter : {std::make_pair(1, 25.0), std::make_pair(2, 50.0), std::make_pair(3, 75.0)}) {
    EXPECT_NE(std::find(progress.begin(), progress.end(), quarter), progress.end()) << quarter.first;
  }
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i].second, progress[i - 1].second);

  // The report, read back by openpyxl.
  DiskPerfReportsSaveResult saved;
  // saved is read as soon as the call returns, so the callback has to run before that. Nothing in
  // this test creates reports/new, so saving has to make both folder levels.
  ASSERT_TRUE(core.saveDiskPerfReprot(dir / "reports/new", [&](const DiskPerfReportsSaveResult& r) { saved = r; }));
  EXPECT_TRUE(saved.bReuslt);
  ASSERT_TRUE(exists(saved.strReportFilePath));
  // rfind with position 0 can match only at the start, which makes this a prefix check; the rest
  // of the file name is left open.
  EXPECT_EQ(saved.strReportFilePath.rfind(dir / "reports/new/Tarnwick Speed Test Reports_", 0), 0u);
  const auto book = python(kWorkbook, {saved.strReportFilePath});
  ASSERT_TRUE(book.is_object());
  const auto& cells = book["cells"];
  EXPECT_EQ(book["title"], "Tarnwick Speed Test Reports");
  EXPECT_EQ(cells["A1"], "Tarnwick Speed Test Reports");
  EXPECT_EQ(cells["A2"], "BaseInfo");
  EXPECT_EQ(cells["D4"], param.diskPerfEntry->getFormatedInfo());
  EXPECT_EQ(cells["D5"], "16MB");
  EXPECT_EQ(cells["D6"], "4KB");
  EXPECT_EQ(cells["A17"], "Delay  (ms)");
  EXPECT_EQ(cells["H10"], "Random Read");
  EXPECT_EQ(cells["E11"], "8");
  EXPECT_EQ(cells["N12"], "1");
  // These are the left columns of blocks three columns wide, such as E15:G15, and a merged range
  // keeps its value in its top left cell.
  const char* columns[] = {"E", "H", "K", "N"};
  for (int step = 1; step <= 4; ++step) {
    const auto r = *core.stepResult(step);
    const std::string c = columns[step - 1];
    // The figures are stored in the sheet as text with two decimals, so they are compared as
    // strings.
    EXPECT_EQ(cells[c + "15"], fmt::format("{:.2f}", r.dSpeed)) << step;
    EXPECT_EQ(cells[c + "16"], fmt::format("{:.2f}", r.dIops)) << step;
    EXPECT_EQ(cells[c + "17"], fmt::format("{:.2f}", r.dDelay)) << step;
  }
  const auto& merged = book["merged"];
  for (const char* range : {"A1:P1", "D3:P3", "A10:D10", "E15:G15", "N17:P17", "A13:P13"}) {
    EXPECT_NE(std::find(merged.begin(), merged.end(), range), merged.end()) << range;
  }
  // openpyxl gives the size as a float, and nlohmann compares numbers by value, so 18.0 equals 18.
  EXPECT_EQ(book["titleFont"], nlohmann::json({true, 18, "mediumDashDotDot"}));
  EXPECT_EQ(book["contentFont"], nlohmann::json({false, 14, "center"}));
}

TEST_F(SpeedTestRun, AStopEndsTheToolAtOnceAndRemovesTheTestFile) {
  // exec replaces the shell but keeps its process id, so the number written from $$ is that of the
  // tool itself.
  core.setToolFullPath(vctest::script(dir, "fio-exec", "#!/bin/sh\necho $$ > '" + dir / "pid" + "'\nexec '" + fio + "' \"$@\"\n"));
  core.setTaskElapseTime(30);
  DiskPerfTaskParam param = vctest::smallRun(dir.path());
  ASSERT_TRUE(core.startPrepareTask(param));
  ASSERT_TRUE(recorder.waitUntil([&] { return !recorder.prepared.empty(); }));
  ASSERT_TRUE(core.startDiskPerfDetect(param));
  ASSERT_TRUE(recorder.waitUntil([&] { return !recorder.live.empty(); }));
  const pid_t tool = std::atoi(vctest::readFile(dir / "pid").c_str());
  ASSERT_GT(tool, 0);
  // Signal 0 sends nothing and only asks whether the process exists. Without this check, a wrong
  // id would make the wait after the stop succeed for no reason.
  ASSERT_EQ(::kill(tool, 0), 0);

  // The clock starts before the stop call, so time spent inside it counts too. kill also succeeds
  // on a zombie, so the loop below ends early only when the tool has exited and been reaped.
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_TRUE(core.stopDiskPerfDetect());
  while (::kill(tool, 0) == 0 && std::chrono::steady_clock::now() - asked < 10s) std::this_thread::sleep_for(5ms);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s) << "the tool ends within a second";
  ASSERT_TRUE(recorder.waitUntil([&] { return !recorder.stops.empty(); }));
  EXPECT_TRUE(recorder.stops.front());
  EXPECT_FALSE(exists(dir / "tarnwick_disk_perf.data"));
  const size_t live = recorder.copy(recorder.live).size(), progress = recorder.copy(recorder.progress).size();
  // 600 ms covers two ticks of 250 ms, time enough for a ticker that is still running to add a
  // value.
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(recorder.copy(recorder.live).size(), live) << "nothing after a stop";
  EXPECT_EQ(recorder.copy(recorder.progress).size(), progress);
  EXPECT_TRUE(recorder.copy(recorder.results).empty());
  EXPECT_EQ(core.curTaskStatus(), 0);
  // The status returns to 0, but the step stays at the one that was interrupted.
  EXPECT_EQ(core.curTaskStep(), 1);
}

TEST_F(SpeedTestRun, AStopDuringThePreparationLeavesNoFile) {
  DiskPerfTimings slow = vctest::fastTimings();
  slow.blockPause = 20ms;  // 16 blocks take a third of a second
  core.setTimings(slow);
  ASSERT_TRUE(core.startPrepareTask(vctest::smallRun(dir.path())));
  // At 20 ms a block, 100 ms falls about five blocks into the sixteen, so the stop meets a partly
  // written file.
  std::this_thread::sleep_for(100ms);
  core.stopDiskPerfDetect();
  ASSERT_TRUE(recorder.waitUntil([&] { return !recorder.stops.empty(); }));
  // A stopped preparation reports only the stop. The wait for the second run also depends on this
  // list being empty, since otherwise front() would be the first run's answer.
  EXPECT_TRUE(recorder.copy(recorder.prepared).empty());
  EXPECT_FALSE(exists(dir / "tarnwick_disk_perf.data"));
  // A new run starts clean after the stop.
  core.setTimings(vctest::fastTimings());
  ASSERT_TRUE(core.startPrepareTask(vctest::smallRun(dir.path())));
  ASSERT_TRUE(recorder.waitUntil([&] { return !recorder.prepared.empty(); }));
  EXPECT_TRUE(recorder.prepared.front());
}

TEST_F(SpeedTestRun, TheTestFileNeverFollowsALink) {
  const std::string victim = dir / "victim";
  vctest::writeFile(victim, "keep me");
  // The link sits at the exact name the test file will take, so opening that name plainly would
  // write into victim.
  ASSERT_EQ(::symlink(victim.c_str(), (dir / "tarnwick_disk_perf.data").c_str()), 0);
  ASSERT_TRUE(core.startPrepareTask(vctest::smallRun(dir.path())));
  ASSERT_TRUE(recorder.waitUntil([&] { return !recorder.prepared.empty(); }));
  EXPECT_TRUE(recorder.prepared.front());
  struct stat st {};
  // stat would follow a link left in place and report victim, itself a regular file, so only lstat
  // shows that the link was replaced.
  ASSERT_EQ(::lstat((dir / "tarnwick_disk_perf.data").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(vctest::readFile(victim), "keep me");
  // No detection is running here: a stop after a finished preparation must still call back and
  // remove the file.
  core.stopDiskPerfDetect();
  ASSERT_TRUE(recorder.waitUntil([&] { return !recorder.stops.empty(); }));
  EXPECT_FALSE(exists(dir / "tarnwick_disk_perf.data"));
  EXPECT_EQ(vctest::readFile(victim), "keep me");
}

}  // namespace
