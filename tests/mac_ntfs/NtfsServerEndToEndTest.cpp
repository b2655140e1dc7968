// The NTFS server with its real NFS app on a macsim machine: a partition made
// by mkntfs is served, written and renamed through the NFS share by a
// user-space client, and read back with the ntfs-3g tools after the service
// let it go.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <chrono>
#include <thread>

#include "Platform/Paths.h"
#include "ServedVolumeCheck.h"
#include "mac_ntfs/app/ntfs_server.h"
#include "support/MacsimMachine.h"
#include "support/NfsShare.h"

using namespace std::chrono_literals;
using vctest::MacsimMachine;
using vctest::NfsShare;

namespace {

std::string appPath() { return std::string(VC_BIN_DIR) + "/NFSServer"; }

bool gone(pid_t pid) { return ::kill(pid, 0) != 0; }

template <typename F>
bool eventually(F ready, std::chrono::seconds limit = 60s) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

}  // namespace

TEST(NtfsServerEndToEnd, FileWrittenAndRenamedThroughTheShareIsOnTheDisk) {
  MacsimMachine machine;
  const std::string logs = machine.path("Logs");
  NTFSServer server(appPath());
  std::atomic<int> unmounted{0};
  server.set_umount_callback([&](const std::string& p, UMountErrorCode) {
    if (p == "disk2s4") ++unmounted;
  });
  ASSERT_EQ(server.start(logs, 1), 0);

  MountResult r = server.mount("disk2s4", "External Disk", "Windows Data", "disk2", nullptr);
  ASSERT_EQ(r.code, 0) << vctest::toolOutput("cat", {logs + "/qmx_nfs_disk2s4.log", logs + "/qmx_ntfs.log"});
  EXPECT_EQ(std::string(r.mount_point), vc::Paths::volumesFolder() + "/Windows Data");
  EXPECT_NE(vctest::toolOutput(machine.toolsFolder() + "/mount", {}).find(":" + std::string(r.mount_point)),
            std::string::npos);
  EXPECT_EQ(server.status("disk2s4"), 0);
  PartitionInfo info = server.info("disk2s4");
  EXPECT_EQ(info.status, 0);
  // The partition's own size, not the host folder's.
  EXPECT_GT(info.capacity.total, 70u << 20);
  EXPECT_LT(info.capacity.total, 81u << 20);

  auto share = NfsShare::find(logs, "disk2s4");
  ASSERT_TRUE(share);
  ASSERT_TRUE(share->client([](nfs_context* nfs) {
    return vctest::nfsWriteFile(nfs, "/written.txt", "through the share\n") &&
           vctest::nfsWriteFile(nfs, "/before.txt", "renamed\n") && vctest::nfsRename(nfs, "/before.txt", "/after.txt");
  }));

  EXPECT_EQ(server.umount("disk2s4"), 0);
  ASSERT_TRUE(eventually([&] { return unmounted == 1 && gone(share->pid); }));
  EXPECT_FALSE(server.is_served("disk2s4"));
  EXPECT_EQ(server.stop(), 0);

  vctest::TempDir dir;
  const std::string copy = dir / "ntfs.img";
  ASSERT_TRUE(vctest::copyWindow(machine, "/dev/disk2s4", copy));
  EXPECT_EQ(vctest::toolOutput("ntfscat", {copy, "written.txt"}), "through the share\n");
  EXPECT_EQ(vctest::toolOutput("ntfscat", {copy, "after.txt"}), "renamed\n");
  std::string listing = vctest::toolOutput("ntfsls", {copy});
  EXPECT_EQ(listing.find("before.txt"), std::string::npos) << listing;
  int status = -1;
  std::string fix = vctest::toolOutput("ntfsfix", {"-n", copy}, &status);
  EXPECT_EQ(status, 0) << fix;
}

TEST(NtfsServerEndToEnd, LabelsWithShellTextAreServedWithoutRunningAnything) {
  MacsimMachine machine;
  const std::string logs = machine.path("Logs");
  vctest::TempDir dir;
  const std::string marker = dir / "pwned";
  const std::string label = "Vol \"'; touch " + marker + "; $(touch " + marker + ") `touch " + marker + "`";
  NTFSServer server(appPath());
  ASSERT_EQ(server.start(logs, 1), 0);
  MountResult r = server.mount("disk2s4", "Disk $(touch " + marker + ")", label, "disk2", nullptr);
  ASSERT_EQ(r.code, 0) << vctest::toolOutput("cat", {logs + "/qmx_nfs_disk2s4.log"});
  // "/" stands as ":" in a folder name.
  std::string folder = label;
  std::replace(folder.begin(), folder.end(), '/', ':');
  EXPECT_EQ(std::string(r.mount_point), vc::Paths::volumesFolder() + "/" + folder);
  auto share = NfsShare::find(logs, "disk2s4");
  ASSERT_TRUE(share);
  EXPECT_EQ(share->exportPath, "/export");  // the label cannot stand in the server's configuration
  ASSERT_TRUE(share->client([](nfs_context* nfs) { return vctest::nfsWriteFile(nfs, "/x.txt", "x"); }))
      << vctest::toolOutput("cat", {logs + "/qmx_nfs_disk2s4.log"});
  EXPECT_EQ(server.umount("disk2s4"), 0);
  ASSERT_TRUE(eventually([&] { return gone(share->pid); }));
  EXPECT_EQ(server.stop(), 0);
  EXPECT_FALSE(std::filesystem::exists(marker));
}
