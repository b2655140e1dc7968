// Records, sizes, paths, codes and the tool's arguments of the speed test.
#include <gtest/gtest.h>

#include <filesystem>

#include "FuncLayer/LibDiskPerf/DiskPerfCore.h"
#include "FuncLayer/ScopedEnv.h"
#include "Platform/PrivilegedLauncher.h"
#include "support/TempDir.h"

namespace {

DiskPerfTaskParam paramAt(const std::string& mountPoint) {
  DiskPerfTaskParam p;
  p.diskPerfEntry = DiskPerfEntry{};
  p.diskPerfEntry->moutPointPath = mountPoint;
  return p;
}

TEST(DiskPerfRecords, FormattedVolumeText) {
  DiskPerfEntry e;
  e.volumeName = "Data";
  e.volumeSize = 500'107'862'016;
  e.phydiskName = "Disk A";
  EXPECT_EQ(e.getFormatedInfo(), "Data, (Internal disk, 500.11 GB, Disk A)");
  e.isExternal = true;
  // Sizes are decimal, and GB starts just above 1000000000 bytes: exactly that many is still
  // 1000.00 MB, one byte more is 1.00 GB.
  e.volumeSize = 1'000'000'000;
  EXPECT_EQ(e.getFormatedInfo(), "Data, (External disk, 1000.00 MB, Disk A)");
  e.volumeSize = 1'000'000'001;
  e.phydiskName.reset();
  EXPECT_EQ(e.getFormatedInfo(), "Data, (External disk, 1.00 GB, )");
  EXPECT_EQ(DiskPerfEntry{}.getFormatedInfo(), "Untitled, (Internal disk, 0.00 MB, )");
}

TEST(DiskPerfRecords, Defaults) {
  DiskPerfTaskParam p;
  EXPECT_EQ(p.strTestDataLen, "1GB");
  EXPECT_EQ(p.strTestDataBlockLen, "4KB");
  // Writing to one parameter set must not reach the other; nvmeSsdParam keeps its own 8.
  p.defaultParam.seqRead.iQueueSize = 32;
  EXPECT_EQ(p.nvmeSsdParam.seqRead.iQueueSize, 8);
  EXPECT_EQ(p.nvmeSsdParam.randomWrite.iThreadCount, 1);
  EXPECT_EQ(DiskPerfResult{}.iStepType, -1);
  EXPECT_EQ(DiskPerfResult{}.iRetCode, 0);
  EXPECT_EQ(DiskPerfRealTimeReulst{}.strIops, "--");
}

TEST(DiskPerfCore, CodesSizesAndPaths) {
  // The codes are built on 0x01060000, which is 17170432. Zero gives the bare base as a positive
  // number, 3 gives -(base + 3), and -1 shares the code of 6, -(base + 6).
  EXPECT_EQ(DiskPerfCore::convertUIErrorCode(0), 17170432);
  EXPECT_EQ(DiskPerfCore::convertUIErrorCode(3), -17170435);
  EXPECT_EQ(DiskPerfCore::convertUIErrorCode(5), -0x01060005);
  EXPECT_EQ(DiskPerfCore::convertUIErrorCode(6), -17170438);
  EXPECT_EQ(DiskPerfCore::convertUIErrorCode(-1), -17170438);

  // Letter case does not matter: 512mb is 512 * 1048576 = 536870912. An empty text or a size that
  // is not known, such as 3GB, falls back to 16777216 bytes, which is 16 MiB.
  EXPECT_EQ(DiskPerfCore::getFileSizeFromStr("512mb"), 536870912u);
  EXPECT_EQ(DiskPerfCore::getFileSizeFromStr(""), 16777216u);
  EXPECT_EQ(DiskPerfCore::getFileSizeFromStr("3GB"), 16777216u);
  EXPECT_EQ(DiskPerfCore::getFileSizeFromStr("32GB"), 2147483648u);
  EXPECT_EQ(DiskPerfCore::getFileSizeFromStr("1GB"), 1073741824u);

  vctest::ScopedEnv home("VOLCRAFT_HOME", "/home/ann");
  vctest::TempDir machine;
  vctest::ScopedEnv root("MACSIM_ROOT", machine.path());
  // This mount point is used as it stands, even with MACSIM_ROOT set; the start-up volume below is
  // redirected.
  EXPECT_EQ(DiskPerfCore::getTestFilePath(paramAt("/Volumes/USB")), "/Volumes/USB/tarnwick_disk_perf.data");
  // The start-up volume's test file goes into the machine's copy of the home.
  EXPECT_EQ(DiskPerfCore::getTestFilePath(paramAt("/")), machine / "Users/ann/tarnwick_disk_perf.data");
  // Asking for the path has also created the home folder, so a file can be made there afterwards.
  EXPECT_TRUE(std::filesystem::is_directory(machine / "Users/ann"));
  EXPECT_FALSE(DiskPerfCore::getTestFilePath(paramAt("")));  // never the root by accident
  EXPECT_FALSE(DiskPerfCore::getTestFilePath(DiskPerfTaskParam{}));
}

TEST(DiskPerfCore, ParameterChecks) {
  vctest::TempDir dir;
  vctest::writeFile(dir / "file", "x");
  EXPECT_FALSE(DiskPerfCore::checkTaskParamValid(nullptr));
  DiskPerfTaskParam noEntry;
  EXPECT_FALSE(DiskPerfCore::checkTaskParamValid(&noEntry));
  auto folder = paramAt(dir.path());
  EXPECT_TRUE(DiskPerfCore::checkTaskParamValid(&folder));
  auto file = paramAt(dir / "file");
  EXPECT_FALSE(DiskPerfCore::checkTaskParamValid(&file));
  auto empty = paramAt("");
  EXPECT_FALSE(DiskPerfCore::checkTaskParamValid(&empty));  // no mount point: refused
  empty.diskPerfEntry->bEncrypted = true;
  EXPECT_TRUE(DiskPerfCore::checkTaskParamValid(&empty));  // may still be unlocked
  auto absent = paramAt("");
  // A mount point that was never set is refused just like an empty one when the volume is not
  // encrypted.
  absent.diskPerfEntry->moutPointPath.reset();
  EXPECT_FALSE(DiskPerfCore::checkTaskParamValid(&absent));
}

TEST(DiskPerfCore, ToolArgumentsPerStep) {
  DiskPerfCore core;
  // fio splits --filename at colons, so the colon in this path gets a backslash, while the space,
  // the quotes and the command substitution pass through unchanged. testFilePath keeps the plain
  // path without the backslash, since it names the real file.
  auto p = paramAt("/Volumes/My Disk: \"$(touch x)\"");
  p.strTestDataBlockLen = " 16KB\n";
  p.strTestDataLen = "1gb ";
  p.nvmeSsdParam.randomRead = {32, 4};
  // iUseParamType still has its default here, so the pair set in nvmeSsdParam is ignored and 8 and
  // 1 are used. The block size and length lose their surrounding blanks and come out as 16kb and
  // 1GB.
  const auto defaults = core.makeTaskCmd(2, p);
  ASSERT_TRUE(defaults);
  const std::vector<std::string> expected = {
      "--filename=/Volumes/My Disk\\: \"$(touch x)\"/tarnwick_disk_perf.data",
      "--direct=1", "--rw=randread", "--ioengine=posixaio", "--bs=16kb", "--iodepth=8", "--size=1GB",
      "--numjobs=1", "--runtime=30", "--time_base=1", "--group_reporting", "--name=test-rand-read",
      "--output-format=json", "--status-interval=1", "--loops=1"};
  EXPECT_EQ(*defaults, expected);
  EXPECT_EQ(core.testFilePath(), "/Volumes/My Disk: \"$(touch x)\"/tarnwick_disk_perf.data");

  p.iUseParamType = 2;
  const auto nvme = core.makeTaskCmd(2, p);
  // These checks go by position: 2 is the mode, 5 the queue depth, 7 the number of jobs and 11 the
  // name. An argument inserted before them would shift them.
  EXPECT_EQ((*nvme)[5], "--iodepth=32");
  EXPECT_EQ((*nvme)[7], "--numjobs=4");
  p.iUseParamType = 0;
  EXPECT_EQ((*core.makeTaskCmd(2, p))[5], "--iodepth=32");
  const char* modes[] = {"--rw=read", "--rw=randread", "--rw=write", "--rw=randwrite"};
  const char* names[] = {"--name=test-seq-read", "--name=test-rand-read", "--name=test-seq-write",
                         "--name=test-rand-write"};
  for (int step = 1; step <= 4; ++step) {
    EXPECT_EQ((*core.makeTaskCmd(step, p))[2], modes[step - 1]);
    EXPECT_EQ((*core.makeTaskCmd(step, p))[11], names[step - 1]);
  }
  // There are four steps; a fifth one, or a volume without a mount point, gives no arguments at
  // all.
  EXPECT_FALSE(core.makeTaskCmd(5, p));
  EXPECT_FALSE(core.makeTaskCmd(1, paramAt("")));
}

}  // namespace

namespace {

TEST(DiskPerfCore, SetUpAsksForNoAdministratorRights) {
  vc::RecordingPrivilegedLauncher launcher;
  vc::PrivilegedLauncher::setShared(&launcher);
  {
    // The inner block destroys the core while the launcher is still in place, so requests made on
    // tear-down would be recorded too. The shared pointer is cleared before the local launcher
    // goes out of scope.
    DiskPerfCore core;
    core.initEnvironment(nullptr, nullptr, nullptr, nullptr);
  }
  vc::PrivilegedLauncher::setShared(nullptr);
  EXPECT_TRUE(launcher.calls.empty()) << "the system's shared-memory limits are left alone";
}

}  // namespace
