// The SMART service: tool runs with their time limit and failures, the
// queries, and the whole road through macsim's smartctl to the system's one.
#include "FuncLayer/LibDiskHealth/DiskHealthCore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "FuncLayer/MacsimHelpers.h"
#include "Platform/Dispatch.h"
#include "Platform/ProcessRunner.h"
#include "support/MacsimMachine.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using Failure = DiskHealthCore::SmartFailure;

// A stand-in SMART tool: logs its arguments, answers "-s" and "-a" runs from
// the given texts.
std::string scriptedTool(const vctest::TempDir& dir, const std::string& enableAnswer, const std::string& readAnswer) {
  // The answers go into files that the script prints with cat, so JSON full of quotes needs no
  // shell escaping.
  vctest::writeFile(dir / "enable.json", enableAnswer);
  vctest::writeFile(dir / "read.json", readAnswer);
  const std::string path = dir / "smartctl";
  // The script looks at the first argument alone: "-s" gets the enable answer, anything else, "-i"
  // included, the read answer. It exits with cat's status, so a failure told in the JSON's
  // exit_status is not the exit status of the process. The log is appended to, one line a run, and
  // does not exist before the first run.
  vctest::writeFile(path, "#!/bin/sh\necho \"$*\" >> '" + dir / "argv.log" + "'\n"
                          "case \"$1\" in -s) cat '" + dir / "enable.json" + "';; *) cat '" + dir / "read.json" +
                          "';; esac\n");
  ::chmod(path.c_str(), 0755);
  return path;
}

// Bounds the wait for an answer that comes through a callback. It returns a value, so it must use
// EXPECT: gtest's ASSERT works only in functions that return void. get() empties the future, which
// allows one call for each.
template <class T>
T waitFor(std::future<T>& f) {
  EXPECT_EQ(f.wait_for(30s), std::future_status::ready);
  return f.get();
}

// One service meets three failures in turn, and each has to leave its own reason in `why`, over
// the one before it.
TEST(DiskHealthCore, ToolFailuresGiveNoRecordAndSayWhy) {
  vctest::TempDir dir;
  DiskHealthCore core;
  Failure why = Failure::None;

  // The script itself ends with status 0; NotEnabled has to come from the exit_status of 4 inside
  // the JSON.
  core.setSmartCtrlPath(scriptedTool(dir, R"({"smartctl": {"exit_status": 4}})", "{}"));
  EXPECT_FALSE(core.getDiskSmartInfo("disk2", &why));
  EXPECT_EQ(why, Failure::NotEnabled);
  EXPECT_EQ(vctest::readFile(dir / "argv.log"), "-s on -j disk2\n");  // no "-a" after a refused switch

  // The new script takes the old one's place at the same path. Its enable answer "{}" names no
  // exit_status and counts as success, so the run gets as far as "-a" and fails on that text.
  core.setSmartCtrlPath(scriptedTool(dir, "{}", "smartctl: this is not JSON"));
  EXPECT_FALSE(core.getDiskSmartInfo("disk2", &why));
  EXPECT_EQ(why, Failure::NotJson);

  // Nothing was written at this path, which tells a tool that cannot start from one that ran and
  // answered badly.
  core.setSmartCtrlPath(dir / "no-such-tool");
  EXPECT_FALSE(core.getDiskSmartInfo("disk2", &why));
  EXPECT_EQ(why, Failure::NotStarted);
  const DiskSmartSupportInfo support = core.getDiskSMartSupportInfo("disk2");
  EXPECT_FALSE(support.bsmart_support);
  EXPECT_FALSE(support.bsmart_enabled);
}

// The limit is checked on both roads, the query with a callback and the direct call, and then on
// the process the tool left behind.
TEST(DiskHealthCore, AQueryThatNeverAnswersIsEndedByTheTimeLimit) {
  vctest::TempDir dir;
  const std::string tool = dir / "smartctl";
  // The shell puts the sleep in the background and waits for it, so ending the shell alone would
  // leave the sleep running. Its process id goes into a file for the check at the end.
  vctest::writeFile(tool, "#!/bin/sh\nsleep 30 &\necho $! > '" + dir / "child" + "'\nwait\n");
  ::chmod(tool.c_str(), 0755);
  DiskHealthCore core;
  core.setSmartCtrlPath(tool);
  core.setQueryTimeLimit(300ms);
  std::promise<std::optional<DiskHealthSmartInfo>> answered;
  auto answer = answered.get_future();
  core.setPSmartInfoCallback([&](const std::optional<DiskHealthSmartInfo>& info) { answered.set_value(info); });
  const auto start = std::chrono::steady_clock::now();
  core.queryDiskSmartInfo("disk0");
  EXPECT_FALSE(waitFor(answer));
  // 10 s is far above the limit of 300 ms, for slow machines, and far below the 30 s of the sleep,
  // so the tool's natural end cannot pass for the time limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  Failure why = Failure::None;
  EXPECT_FALSE(core.getDiskSmartInfo("disk0", &why));
  EXPECT_EQ(why, Failure::TimedOut);
  // The direct call ran the tool again and overwrote the file, so this is the sleep of the second
  // run.
  const pid_t sleeper = std::atoi(vctest::readFile(dir / "child").c_str());
  // atoi gives 0 for text without a number, and kill(0, 0) would ask about the test's own process
  // group, which is alive.
  ASSERT_GT(sleeper, 0);
  // Signal 0 only asks whether the process exists. An ended process still counts until it is
  // reaped, so the test allows up to 300 x 10 ms = 3 s.
  for (int i = 0; i < 300 && ::kill(sleeper, 0) == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_NE(::kill(sleeper, 0), 0) << "the tool's own children end with it";
}

// A name that begins with a dash would reach the tool as an option, not as a disk. All three
// operations have to refuse it before they start anything.
TEST(DiskHealthCore, IdentifiersThatAreNoDeviceRunNothing) {
  vctest::TempDir dir;
  DiskHealthCore core;
  core.setSmartCtrlPath(scriptedTool(dir, "{}", "{}"));
  for (const std::string id : {"", "-a", "--scan"}) {
    EXPECT_FALSE(core.getDiskSmartInfo(id)) << id;
    EXPECT_FALSE(core.getDiskSMartSupportInfo(id).bsmart_support) << id;
    EXPECT_FALSE(core.enableDiskSmart(id)) << id;
  }
  // The script creates the log on its first run, so a missing file proves that no operation ran
  // it, not even for "-s on".
  EXPECT_EQ(::access((dir / "argv.log").c_str(), F_OK), -1);
}

// With no disk there is no run whose end could bring the answer, yet the callback must still come,
// or a caller would wait for ever.
TEST(DiskHealthCore, SupportQueryOfNoDisksAnswersAnEmptyMap) {
  DiskHealthCore core;
  std::promise<size_t> answered;
  auto answer = answered.get_future();
  core.setPQuerySupportCallback([&](const auto& map) { answered.set_value(map.size()); });
  core.queryDiskSmartSupport({});
  EXPECT_EQ(waitFor(answer), 0u);
}

// The screen that asked goes (its callback cleared) while the first disk's
// run is held: the tool is not run for the other disks, so no run is left
// going for a screen that is gone.
TEST(DiskHealthCore, ASupportQueryNobodyWaitsForAnyMoreAsksNoFurtherDisk) {
  vctest::TempDir dir;
  const std::string fifo = dir / "go";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The log tells the runs apart: the script looks for it before adding its own line, so it is
  // missing only for the first run. That run then blocks on opening the FIFO until someone writes
  // to it.
  const std::string tool = dir / "smartctl";
  // The first run waits for the test's word; later ones answer at once.
  vctest::writeFile(tool, "#!/bin/sh\nfirst=no\n[ -e '" + dir / "argv.log" + "' ] || first=yes\n"
                          "echo \"$*\" >> '" + dir / "argv.log" + "'\n"
                          "[ $first = yes ] && read word < '" + fifo + "'\necho '{}'\n");
  ::chmod(tool.c_str(), 0755);
  DiskHealthCore core;
  core.setSmartCtrlPath(tool);
  std::atomic<bool> answered{false};
  core.setPQuerySupportCallback([&](const auto&) { answered = true; });
  core.queryDiskSmartSupport({"disk0", "disk2", "disk3"});
  // The line is logged before the script reads the FIFO, so once it shows up the first run is
  // under way and cannot finish. The wait is at most 2000 x 10 ms = 20 s.
  for (int i = 0; i < 2000 && vctest::readFile(dir / "argv.log").empty(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(vctest::readFile(dir / "argv.log"), "-i -j disk0\n");
  // The callback must go before the word is given; the other way round, the run for disk2 could
  // start while somebody still seems to be waiting.
  core.setPQuerySupportCallback(nullptr);
  vctest::writeFile(fifo, "go\n");
  // Without this wait the log could look right merely because the next run had not started yet.
  ASSERT_TRUE(vc::Dispatch::global().waitUntilIdle(30s));
  EXPECT_EQ(vctest::readFile(dir / "argv.log"), "-i -j disk0\n");
  EXPECT_FALSE(answered);
}

class DiskHealthOnMacsim : public ::testing::Test {
 protected:
  // Makes the query with a callback look like a plain call. The callback holds references to
  // locals of this function, so it is cleared before they go.
  std::optional<DiskHealthSmartInfo> query(DiskHealthCore& core, const std::string& id) {
    std::promise<std::optional<DiskHealthSmartInfo>> answered;
    auto answer = answered.get_future();
    core.setPSmartInfoCallback([&](const std::optional<DiskHealthSmartInfo>& info) { answered.set_value(info); });
    core.queryDiskSmartInfo(id);
    auto info = waitFor(answer);
    core.setPSmartInfoCallback(nullptr);
    return info;
  }

  // gtest builds the fixture anew for each test, so a disk set to failing in one test does not
  // carry over to the next.
  vctest::MacsimMachine machine;
};

TEST_F(DiskHealthOnMacsim, DemoDisksAnswerAsTheirKinds) {
  DiskHealthCore core;
  std::promise<std::map<std::string, DiskSmartSupportInfo>> answered;
  auto answer = answered.get_future();
  core.setPQuerySupportCallback([&](const auto& map) { answered.set_value(map); });
  // disk1 stands last on purpose: the map sorts its keys, but the tool has to be run in the order
  // asked, as the list of calls below shows.
  core.queryDiskSmartSupport({"disk0", "disk2", "disk3", "disk1"});
  const auto support = waitFor(answer);
  ASSERT_EQ(support.size(), 4u);
  EXPECT_TRUE(support.at("disk0").bsmart_support);  // NVMe
  EXPECT_TRUE(support.at("disk2").bsmart_enabled);  // ATA behind USB
  EXPECT_FALSE(support.at("disk3").bsmart_support);  // the stick lacks SMART
  EXPECT_FALSE(support.at("disk1").bsmart_support);  // an APFS container is no device

  auto nvme = query(core, "disk0");
  ASSERT_TRUE(nvme);
  EXPECT_EQ(nvme->healthStatus, twkDiskHealthStatusGood);
  EXPECT_EQ(nvme->transferMode, "NVMe 4203");
  EXPECT_EQ(nvme->tempStatus, twkDiskTemperatureStatusNormal);
  EXPECT_EQ(nvme->healthValue, 98);
  EXPECT_EQ(nvme->attributeArray->size(), 15u);
  auto ata = query(core, "disk2");
  ASSERT_TRUE(ata);
  EXPECT_EQ(ata->healthStatus, twkDiskHealthStatusGood);
  EXPECT_EQ(ata->transferMode, "SATA 3.3 511");
  EXPECT_EQ(ata->attributeArray->size(), 7u);
  // No SMART means no record: the run of "-s on" is refused and no "-a" follows for disk3.
  EXPECT_FALSE(query(core, "disk3"));

  // The tool got exactly the arguments of each operation.
  std::vector<vctest::Argv> expected = {{"-i", "-j", "disk0"}, {"-i", "-j", "disk2"}, {"-i", "-j", "disk3"},
                                        {"-i", "-j", "disk1"}, {"-s", "on", "-j", "disk0"}, {"-a", "-j", "disk0"},
                                        {"-s", "on", "-j", "disk2"}, {"-a", "-j", "disk2"}, {"-s", "on", "-j", "disk3"}};
  // Compares order and number as well: four "-i" runs for the support query, two runs each for
  // disk0 and disk2, one for disk3, nine in all. A support query therefore never switches SMART
  // on.
  EXPECT_EQ(vctest::callsOf(machine, "smartctl"), expected);
}

TEST_F(DiskHealthOnMacsim, AFailingDiskShowsAsFailing) {
  ASSERT_TRUE(machine.macsim({"smart", "disk2", "failing"}).ok());
  ASSERT_TRUE(machine.macsim({"smart", "disk0", "failing"}).ok());
  DiskHealthCore core;
  auto ata = query(core, "disk2");
  ASSERT_TRUE(ata);
  EXPECT_EQ(ata->healthStatus, twkDiskHealthStatusBad);
  // Row 1 holds attribute 5. Its value equals the threshold, which already counts as failed.
  const auto& realloc = (*ata->attributeArray)[1];
  EXPECT_EQ(realloc.idValue, 5);
  EXPECT_EQ(realloc.current, realloc.threshold);
  EXPECT_EQ(realloc.stValue, twkDiskHealthAttributeSTBad);
  auto nvme = query(core, "disk0");
  ASSERT_TRUE(nvme);
  EXPECT_EQ(nvme->healthStatus, twkDiskHealthStatusCritical);
  EXPECT_EQ(machine.machine()["disks"][0]["smartStatus"], "Failing");  // the disk tool agrees

  // The new state replaces "failing", so the health is good again; heat shows in the temperature
  // status alone.
  ASSERT_TRUE(machine.macsim({"smart", "disk2", "hot"}).ok());
  auto hot = query(core, "disk2");
  EXPECT_EQ(hot->healthStatus, twkDiskHealthStatusGood);
  EXPECT_EQ(hot->tempStatus, twkDiskTemperatureStatusWarning);
  EXPECT_FALSE(machine.macsim({"smart", "disk2", "melting"}).ok());
}

// A disk backed by a host device goes to the system's smartctl, which gets
// the operation's arguments with the device in place of the identifier.
TEST_F(DiskHealthOnMacsim, AttachedDevicesReachTheSystemsSmartTool) {
  // The stick's bytes, as if they were a host device (the real tool reads nothing from a file).
  nlohmann::json m = machine.machine();
  // The list index is not the disk's number: entry 2 is the stick, which the tool knows as disk3.
  const std::string device = machine.path(m["disks"][2]["image"]);
  m["disks"][2]["device"] = device;
  m["disks"][2].erase("smart");
  // `m` is a copy, so the changes count only once they are written back.
  machine.writeMachine(m);
  DiskHealthCore core;
  // Runs the tool directly, since getDiskSmartInfo would stop at the refused "-s on" and never
  // send "-a".
  const SmartToolAnswer answer = core.executeCommand(core.smartCtrlPath(), {"-a", "-j", "disk3"});
  ASSERT_EQ(answer.status, SmartToolAnswer::Status::Answered);
  // With exceptions off, text that is not JSON gives a discarded value, and the next check can
  // show the text.
  const auto json = nlohmann::json::parse(answer.text, nullptr, false);
  ASSERT_FALSE(json.is_discarded()) << answer.text;
  EXPECT_EQ(json["smartctl"]["argv"], nlohmann::json({"smartctl", "-a", "-j", device}));
  EXPECT_EQ(json["smartctl"]["exit_status"], 1);  // the real tool's own refusal
  EXPECT_EQ(answer.exitStatus, 1);
  EXPECT_FALSE(core.getDiskSMartSupportInfo("disk3").bsmart_support);
  Failure why = Failure::None;
  EXPECT_FALSE(core.getDiskSmartInfo("disk3", &why));
  EXPECT_EQ(why, Failure::NotEnabled);
}

TEST_F(DiskHealthOnMacsim, ARealLoopDeviceAttachedToTheMachine) {
  const std::string image = machine.makeImage("loop.img", 8 << 20);
  vc::ProcessSpec losetup;
  losetup.program = "losetup";
  losetup.args = {"--find", "--show", image};
  const vc::ProcessResult made = vc::ProcessRunner::shared().run(losetup);
  if (!made.ok()) GTEST_SKIP() << "no loop device here: " << made.err;
  std::string device = made.out.substr(0, made.out.find('\n'));
  // A failed ASSERT leaves the test by return, so the detaching sits in a destructor. It runs
  // before the fixture's machine goes.
  struct Detach {
    std::string device;
    ~Detach() {
      vc::ProcessSpec spec;
      spec.program = "losetup";
      spec.args = {"-d", device};
      vc::ProcessRunner::shared().run(spec);
    }
  } detach{device};
  const vc::ProcessResult attached = machine.macsim({"attach", device, "--external"});
  ASSERT_TRUE(attached.ok()) << attached.err;
  // Drops the five characters of "/dev/" and the line's end: for "/dev/disk4\n" the newline is at
  // 10, and 10 - 5 leaves "disk4".
  const std::string id = attached.out.substr(5, attached.out.find('\n') - 5);  // "/dev/disk4\n"
  DiskHealthCore core;
  const SmartToolAnswer answer = core.executeCommand(core.smartCtrlPath(), {"-i", "-j", id});
  const auto json = nlohmann::json::parse(answer.text);
  EXPECT_EQ(json["smartctl"]["argv"], nlohmann::json({"smartctl", "-i", "-j", device}));
  EXPECT_FALSE(core.getDiskSMartSupportInfo(id).bsmart_support);
}

}  // namespace
