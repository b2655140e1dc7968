// Task type 6 through the task module: the credential checks while the
// parameters arrive, the turn-off when it starts, the NTFS write service's
// refusal, a stop during the pass, and a run without a volume.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <future>
#include <mutex>
#include <regex>

#include "FuncLayer/LibDevMan/TwkNfsService.h"
#include "LogicalLayer/DeviceModule/BitLockerDetector.h"
#include "LogicalLayer/TaskModule/BitLocker/BitLockerTask.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "Platform/ProcessRunner.h"
#include "support/MacsimMachine.h"
#include "support/TempDir.h"

namespace {

// The helper that turns encryption on; the tests in the fixture are skipped when it has not been
// built.
const std::string kBench = std::string(VC_BIN_DIR) + "/bench_bitlocker";
constexpr const char* kPassword = "task type six";

// Runs a program to its end. The list must hold at least the program name, since front() is read
// without a check. Error output is merged into out, so a failed expectation can print it.
vc::ProcessResult run(const std::vector<std::string>& argv) {
  vc::ProcessSpec spec;
  spec.program = argv.front();
  spec.args.assign(argv.begin() + 1, argv.end());
  spec.mergeStderr = true;
  return vc::ProcessRunner::shared().run(spec);
}

// A 16 MiB NTFS volume turned on by the engine; its recovery password.
std::string makeVolume(const std::string& image) {
  EXPECT_EQ(run({"truncate", "-s", "16M", image}).exitStatus, 0);
  EXPECT_EQ(run({"mkntfs", "-F", "-Q", "-q", image}).exitStatus, 0);
  const auto on = run({kBench, image, "--turn-on", "--password", kPassword});
  EXPECT_EQ(on.exitStatus, 0) << on.out;
  std::smatch m;
  // A recovery password is eight groups of six digits joined by seven hyphens: 48 + 7 = 55
  // characters. If the output has none, the function returns an empty string, which the caller can
  // test for.
  static const std::regex recovery("recovery password ([0-9-]{55})");
  return std::regex_search(on.out, m, recovery) ? m[1].str() : std::string();
}

// Reads the eight byte name at offset 3 of the boot sector: "NTFS    " on a plain volume and
// "-FVE-FS-" on a BitLocker one. A file that cannot be opened gives an empty string and a short
// one fewer characters, so neither matches.
std::string fsName(const std::string& image) {
  std::string name(8, '\0');
  FILE* f = std::fopen(image.c_str(), "rb");
  if (!f) return {};
  std::fseek(f, 3, SEEK_SET);
  name.resize(std::fread(name.data(), 1, 8, f));
  std::fclose(f);
  return name;
}

// Turns progress callbacks into two futures, one for progress of 20 or more and one for the end of
// the run. The callback captures this object, so it must live as long as a task may still report.
struct Finals {
  std::mutex m;
  std::promise<std::pair<int64_t, uint32_t>> final;
  bool done = false;
  std::promise<void> twenty;
  bool sawTwenty = false;
  TaskModule::PgCallback callback() {
    return [this](TASK_PROGRESSTYPE, uint64_t, int64_t value, uint32_t code) {
      std::lock_guard lock(m);
      // The flag matters because a promise can be fulfilled only once; a second set_value would
      // throw inside the callback. A run that fails before 20 never fulfils this one, so wait on
      // it only where progress is certain.
      if (value >= 20 && !sawTwenty) {
        sawTwenty = true;
        twenty.set_value();
      }
      // The end is either 100 or a negative code; values in between are progress and are passed
      // over.
      if ((value == 100 || value < 0) && !done) {
        done = true;
        final.set_value({value, code});
      }
    };
  }
};

// A service that answers every status query with 1 and refuses each unmount as in use. It keeps
// the last identifier it was asked about, so a test can see what name the task used.
class FakeNfs : public TwkNfsService {
 public:
  std::optional<TwkNfsVolumeInfo> getNtfsVolumeInfo(const std::string&) override { return std::nullopt; }
  int32_t getNfsVolumeStatus(const std::string& identifier) override {
    asked = identifier;
    return 1;
  }
  int64_t unmountNfsVolume(const std::string&) override { return kUnmountInUse; }
  std::string asked;
};

class BitLockerTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kBench)) GTEST_SKIP() << "benchmarks not built";
  }
  vctest::MacsimMachine machine{vctest::MacsimMachine::Kind::Empty};
  vctest::TempDir dir;
};

TEST_F(BitLockerTaskTest, ChecksThenTurnsOff) {
  const std::string volume = dir / "volume.img";
  const std::string recovery = makeVolume(volume);
  ASSERT_FALSE(recovery.empty());
  TaskModule module;
  int64_t err = 0;
  const uint64_t id = module.CreateTask(6, &err);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(err, 0);

  // A check before the volume: the facade's volume error.
  EXPECT_TRUE(module.AddTaskParameter(12, std::string("wrong"), &err));
  EXPECT_TRUE(module.AddTaskParameter(15, std::string(), &err));
  EXPECT_EQ(uint32_t(err), 0xFEFCFFFAu);

  EXPECT_TRUE(module.AddTaskParameter(11, volume, &err));
  // Cleared before the next check, so a code left from the last one cannot pass for a new answer.
  err = 0;
  // The password stored before the volume was known is still in place, and only now can it be
  // found wrong: 0xFEFCFFFE is -0x1030002 as an unsigned number.
  EXPECT_TRUE(module.AddTaskParameter(15, std::string(), &err));
  EXPECT_EQ(uint32_t(err), 0xFEFCFFFEu);
  err = 0;
  // Well formed but not this volume's, so the refusal comes from the check itself. Its code
  // differs from the one for a wrong password.
  EXPECT_TRUE(module.AddTaskParameter(13, std::string("111111-111111-111111-111111-111111-111111-111111-111111"), &err));
  EXPECT_TRUE(module.AddTaskParameter(16, std::string(), &err));
  EXPECT_EQ(uint32_t(err), 0xFEFCFFFDu);
  err = 0;
  EXPECT_TRUE(module.AddTaskParameter(13, recovery, &err));
  EXPECT_TRUE(module.AddTaskParameter(16, std::string(), &err));
  EXPECT_EQ(err, 0);
  EXPECT_TRUE(module.AddTaskParameter(12, std::string(kPassword), &err));
  EXPECT_TRUE(module.AddTaskParameter(15, std::string(), &err));
  EXPECT_EQ(err, 0);

  Finals finals;
  module.setPgCallback(finals.callback());
  ASSERT_TRUE(module.StartTask(id));
  EXPECT_EQ(finals.final.get_future().get(), (std::pair<int64_t, uint32_t>{100, 0x3003}));
  EXPECT_EQ(fsName(volume), "NTFS    ");
  // With -n, ntfsfix only looks and writes nothing, so it judges the volume just as the task left
  // it.
  EXPECT_EQ(run({"ntfsfix", "-n", volume}).exitStatus, 0);
}

TEST_F(BitLockerTaskTest, AServedVolumeInUseIsNotTurnedOff) {
  const std::string volume = dir / "volume.img";
  makeVolume(volume);
  auto nfs = std::make_shared<FakeNfs>();
  // The installed service is shared by the whole process, so it is taken out again once the run
  // has ended.
  TwkNfsService::Install(nfs);
  TaskModule module;
  const uint64_t id = module.CreateTask(6);
  int64_t err = 0;
  module.AddTaskParameter(11, volume, &err);
  module.AddTaskParameter(12, std::string(kPassword), &err);
  Finals finals;
  module.setPgCallback(finals.callback());
  ASSERT_TRUE(module.StartTask(id));
  const auto final = finals.final.get_future().get();
  TwkNfsService::Install(nullptr);
  // As a signed number this is -0x1070011, the code for a volume in use, passed through from the
  // refused unmount.
  EXPECT_EQ(uint32_t(final.first), 0xFEF8FFEFu);
  // The task drops the first five characters, the length of "/dev/", to get the identifier. The
  // image is a plain file, so its path loses five characters too: "/tmp/x/volume.img" would be
  // asked for as "x/volume.img".
  EXPECT_EQ(nfs->asked, volume.substr(5));
  EXPECT_EQ(fsName(volume), "-FVE-FS-");
}

TEST_F(BitLockerTaskTest, StopEndsThePassAndALaterRunFinishes) {
  // Large enough that the pass is still running when the stop arrives.
  const std::string volume = dir / "volume.img";
  ASSERT_EQ(run({"truncate", "-s", "160M", volume}).exitStatus, 0);
  ASSERT_EQ(run({"mkntfs", "-F", "-Q", "-q", volume}).exitStatus, 0);
  ASSERT_EQ(run({kBench, volume, "--turn-on", "--password", kPassword}).exitStatus, 0);
  // The reporting thread may still be leaving a callback when the waiter
  // wakes: the recorders outlive the module and so every task.
  std::array<Finals, 2> recorders;
  TaskModule module;
  // Both rounds use the same image, so the second starts from what the stopped pass left behind
  // and has to finish it.
  for (bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "stopped" : "again");
    const uint64_t id = module.CreateTask(6);
    int64_t err = 0;
    module.AddTaskParameter(11, volume, &err);
    module.AddTaskParameter(12, std::string(kPassword), &err);
    Finals& finals = recorders[stop ? 0 : 1];
    module.setPgCallback(finals.callback());
    ASSERT_TRUE(module.StartTask(id));
    if (stop) {
      // Waiting for progress of 20 makes the stop land inside the pass and not before it has
      // begun.
      finals.twenty.get_future().wait();
      module.StopTask();
    }
    const auto final = finals.final.get_future().get();
    EXPECT_EQ(final.first, stop ? -0x1030004 : 100);
    // A stopped volume must still carry the BitLocker name, or the second round could not open it;
    // the plain NTFS name may appear only when the pass is complete.
    EXPECT_EQ(fsName(volume), stop ? "-FVE-FS-" : "NTFS    ");
  }
  EXPECT_EQ(run({"ntfsfix", "-n", volume}).exitStatus, 0);
}

// The Windows-made volume whose conversion was paused and whose published
// copy lost its record of which blocks are encrypted: the password checks,
// but the turn-off is refused as a failure (not a wrong password) and writes
// nothing.
TEST_F(BitLockerTaskTest, APausedVolumeWithoutItsBlockRecordIsRefusedUntouched) {
  const std::string archive = std::string(VC_SOURCE_DIR) + "/tests/data/bitlocker/bitlocker-paused.tar.xz";
  ASSERT_EQ(run({"tar", "-xJf", archive, "-C", dir.path()}).exitStatus, 0);
  const std::string volume = dir / "bitlocker-paused/bitlk-partially-encrypted-aes-cbc-128.img";
  // Comparing a hash of the whole image before and after shows a change in any block, not just in
  // the boot sector.
  const auto before = run({"sha256sum", volume}).out;
  TaskModule module;
  const uint64_t id = module.CreateTask(6);
  int64_t err = 0;
  module.AddTaskParameter(11, volume, &err);
  // The right password with one character too many: the check must refuse this and accept the
  // correct one, which shows that the volume's keys can still be read.
  module.AddTaskParameter(12, std::string("anaconda-"), &err);
  module.AddTaskParameter(15, std::string(), &err);
  EXPECT_EQ(uint32_t(err), 0xFEFCFFFEu);
  err = 0;
  module.AddTaskParameter(12, std::string("anaconda"), &err);
  module.AddTaskParameter(15, std::string(), &err);
  EXPECT_EQ(err, 0);
  Finals finals;
  module.setPgCallback(finals.callback());
  ASSERT_TRUE(module.StartTask(id));
  // The run ends in -0x1030009, while a wrong password would give -0x1030002.
  EXPECT_EQ(finals.final.get_future().get(), (std::pair<int64_t, uint32_t>{-0x1030009, 0x3003}));
  EXPECT_EQ(run({"sha256sum", volume}).out, before);
}

// The device model's detector built on the facade.
TEST_F(BitLockerTaskTest, TheEngineDetectorAnswersTheDeviceModel) {
  const std::string volume = machine.makeImage("volume.img", 16 << 20);
  // The volume is encrypted before it is attached, so the disk already has its BitLocker header
  // when it appears.
  makeVolume(volume);
  const std::string disk = machine.attach(volume);
  ASSERT_FALSE(disk.empty());
  const auto detector = BitLockerDetector::Engine();
  // Asked with the "/dev/" prefix here and by bare disk name below; the detector has to take both.
  EXPECT_TRUE(detector->IsBitLockerVolume("/dev/" + disk));
  // No disk9 was attached, so a missing device must give a plain no, and below an empty ID, not an
  // error.
  EXPECT_FALSE(detector->IsBitLockerVolume("/dev/disk9"));
  // The type is a set of bits, and this volume has both a password and a recovery password.
  EXPECT_EQ(detector->GetBitLockerProtectorType(disk),
            BitLockerDetector::kPasswordProtector | BitLockerDetector::kRecoveryPasswordProtector);
  const auto id = detector->GetBitLockerVolumeID(disk);
  ASSERT_TRUE(id.has_value());
  EXPECT_NE(id->find("\"passphrase\""), std::string::npos) << *id;
  EXPECT_NE(id->find("\"recovery_passphrase\""), std::string::npos) << *id;
  EXPECT_FALSE(detector->GetBitLockerVolumeID("disk9").has_value());
}

TEST_F(BitLockerTaskTest, ARunWithoutAVolumeReportsNothing) {
  auto task = std::make_shared<BitLockerTask>();
  int reports = 0;
  task->SetUiCallabck([&](TASK_PROGRESSTYPE, uint64_t, int64_t, uint32_t) { ++reports; });
  int64_t err = 0;
  // Spoken to directly, the task takes the password as parameter 1, where the module is given 12.
  EXPECT_TRUE(task->AddParameters(1, std::string(kPassword), &err));
  // A number the task has no use for is still accepted with true.
  EXPECT_TRUE(task->AddParameters(9, std::string("ignored"), &err));
  task->ExecuteSync();
  // Stopping after a run that had nothing to do must be harmless and must not produce a late
  // report.
  task->Stop();
  EXPECT_EQ(reports, 0);
}

}  // namespace
