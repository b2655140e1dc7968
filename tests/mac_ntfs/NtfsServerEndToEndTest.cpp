// The NTFS server with its real NFS app on a macsim machine: a partition made
// by mkntfs is served, written and renamed through the NFS share by a
// user-space client, and read back with the ntfs-3g tools after the service
// let it go.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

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
#include "support/TempDir.h"

extern "C" {
#include <nfsc/libnfs.h>
}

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
  ASSERT_EQ(r.code, 0) << vctest::toolOutput("cat", {NfsShare::logFolder() + "/qmx_nfs_disk2s4.log", logs + "/qmx_ntfs.log"});
  EXPECT_EQ(std::string(r.mount_point), vc::Paths::volumesFolder() + "/Windows Data");
  EXPECT_NE(vctest::toolOutput(machine.toolsFolder() + "/mount", {}).find(":" + std::string(r.mount_point)),
            std::string::npos);
  EXPECT_EQ(server.status("disk2s4"), 0);
  PartitionInfo info = server.info("disk2s4");
  EXPECT_EQ(info.status, 0);
  // The partition's own size, not the host folder's.
  EXPECT_GT(info.capacity.total, 70u << 20);
  EXPECT_LT(info.capacity.total, 81u << 20);

  auto share = NfsShare::find("disk2s4");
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
  ASSERT_EQ(r.code, 0) << vctest::toolOutput("cat", {NfsShare::logFolder() + "/qmx_nfs_disk2s4.log"});
  // "/" stands as ":" in a folder name.
  std::string folder = label;
  std::replace(folder.begin(), folder.end(), '/', ':');
  EXPECT_EQ(std::string(r.mount_point), vc::Paths::volumesFolder() + "/" + folder);
  auto share = NfsShare::find("disk2s4");
  ASSERT_TRUE(share);
  EXPECT_EQ(share->exportPath, "/export");  // the label cannot stand in the server's configuration
  ASSERT_TRUE(share->client([](nfs_context* nfs) { return vctest::nfsWriteFile(nfs, "/x.txt", "x"); }))
      << vctest::toolOutput("cat", {NfsShare::logFolder() + "/qmx_nfs_disk2s4.log"});
  EXPECT_EQ(server.umount("disk2s4"), 0);
  ASSERT_TRUE(eventually([&] { return gone(share->pid); }));
  EXPECT_EQ(server.stop(), 0);
  EXPECT_FALSE(std::filesystem::exists(marker));
}

namespace {

// One end of a pipe pair between the test and its NFS client's process.
bool waitByte(int fd, std::chrono::seconds limit) {
  pollfd p{fd, POLLIN, 0};
  char c;
  return ::poll(&p, 1, int(std::chrono::milliseconds(limit).count())) == 1 && ::read(fd, &c, 1) == 1;
}

bool sendByte(int fd) { return ::write(fd, "x", 1) == 1; }

}  // namespace

// Busy is what the NFS app measures: a client holding the share, or written
// data not yet on the partition. The system's tools ask the service before
// they eject the disk or mount the served partition again.
TEST(NtfsServerEndToEnd, AShareInUseRefusesEjectAndStopAndIsNeverMountedTwice) {
  MacsimMachine machine;
  const std::string logs = machine.path("Logs");
  NTFSServer server(appPath());
  ASSERT_EQ(server.start(logs, 1), 0);
  ASSERT_TRUE(server.driver_events()->registered());
  MountResult r = server.mount("disk2s4", "External Disk", "Windows Data", "disk2", nullptr);
  ASSERT_EQ(r.code, 0) << vctest::toolOutput("cat", {NfsShare::logFolder() + "/qmx_nfs_disk2s4.log"});
  auto share = NfsShare::find("disk2s4");
  ASSERT_TRUE(share);

  // A native mount of the served partition is refused; others are not.
  auto again = machine.run("diskutil", {"mount", "disk2s4"});
  EXPECT_NE(again.exitStatus, 0);
  EXPECT_NE(again.out.find("Mounting is blocked."), std::string::npos) << again.out;
  ASSERT_EQ(machine.run("diskutil", {"unmount", "disk2s3"}).exitStatus, 0);
  EXPECT_EQ(machine.run("diskutil", {"mount", "disk2s3"}).exitStatus, 0);
  EXPECT_EQ(server.status("disk2s4"), 0);

  // A client in the middle of writing a file.
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const std::string half(1 << 20, 'a');
  std::atomic<bool> written{false};
  std::thread client([&] {
    written = share->client([&](nfs_context* nfs) {
      nfsfh* fh = nullptr;
      if (nfs_create(nfs, "/open.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644, &fh) != 0) return false;
      bool ok = nfs_pwrite(nfs, fh, 0, half.size(), half.data()) == int(half.size()) && sendByte(ready[1]) &&
                waitByte(go[0], 120s) && nfs_pwrite(nfs, fh, half.size(), half.size(), half.data()) == int(half.size());
      return nfs_fsync(nfs, fh) == 0 && nfs_close(nfs, fh) == 0 && ok;
    });
  });
  ASSERT_TRUE(waitByte(ready[0], 120s));
  EXPECT_EQ(server.status("disk2s4"), 1);
  auto eject = machine.run("diskutil", {"eject", "disk2"});
  EXPECT_NE(eject.exitStatus, 0);
  EXPECT_NE(eject.out.find("Ejecting is blocked."), std::string::npos) << eject.out;
  EXPECT_EQ(server.stop(), 1);
  EXPECT_TRUE(server.is_served("disk2s4"));
  sendByte(go[1]);
  client.join();
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
  ASSERT_TRUE(written);

  // The client is gone and its data reached the partition: idle, and the
  // disk may go. The NFS app hears that its device disappeared and lets the
  // volume go cleanly.
  EXPECT_TRUE(eventually([&] { return server.status("disk2s4") == 0; }, 30s));
  auto window = machine.window("/dev/disk2s4");
  ASSERT_TRUE(window);
  eject = machine.run("diskutil", {"eject", "disk2"});
  EXPECT_EQ(eject.exitStatus, 0) << eject.out;
  EXPECT_FALSE(server.is_served("disk2s4"));
  ASSERT_TRUE(eventually([&] { return gone(share->pid); }));
  EXPECT_EQ(server.stop(), 0);

  vctest::TempDir dir;
  const std::string copy = dir / "ntfs.img";
  ASSERT_TRUE(vctest::copyWindow(*window, copy));
  EXPECT_EQ(vctest::toolOutput("ntfscat", {copy, "open.bin"}), half + half);
  int status = -1;
  std::string fix = vctest::toolOutput("ntfsfix", {"-n", copy}, &status);
  EXPECT_EQ(status, 0) << fix;
}

// A partition of a host block device that root attached is served too, and
// the bytes land on that device.
TEST(NtfsServerEndToEnd, AttachedHostDeviceIsServedAndWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  MacsimMachine machine;
  vctest::TempDir dir;
  const std::string volume = dir / "ntfs.img", image = dir / "host.img";
  int status = -1;
  auto ran = [&](const std::string& program, const std::vector<std::string>& args) {
    vctest::toolOutput(program, args, &status);
    return status;
  };
  ASSERT_EQ(ran("truncate", {"-s", "64M", volume}), 0);
  ASSERT_EQ(ran("mkntfs", {"-F", "-Q", "-q", "-L", "Host Data", volume}), 0);
  ASSERT_EQ(ran("truncate", {"-s", "80M", image}), 0);
  ASSERT_EQ(ran("sgdisk", {"-n", "1:2048:+64M", "-t", "1:0700", image}), 0);
  ASSERT_EQ(ran("dd", {"if=" + volume, "of=" + image, "bs=1M", "seek=1", "conv=notrunc", "status=none"}), 0);
  const std::string loop = vctest::toolOutput("losetup", {"--find", "--show", image}, &status);
  if (status != 0 || loop.rfind("/dev/loop", 0) != 0) GTEST_SKIP() << "no loop device";
  const std::string device = loop.substr(0, loop.find('\n'));
  struct Detach {
    std::string device;
    ~Detach() { vctest::toolOutput("losetup", {"--detach", device}); }
  } detach{device};
  const std::string disk = machine.attach(device, true, "Host Disk");
  ASSERT_FALSE(disk.empty());
  const std::string partition = disk + "s1";

  NTFSServer server(appPath());
  ASSERT_EQ(server.start(machine.path("Logs"), 1), 0);
  MountResult r = server.mount(partition, "Host Disk", "Host Data", disk, nullptr);
  ASSERT_EQ(r.code, 0) << vctest::toolOutput("cat", {NfsShare::logFolder() + "/qmx_nfs_" + partition + ".log"});
  auto share = NfsShare::find(partition);
  ASSERT_TRUE(share);
  ASSERT_TRUE(share->client([](nfs_context* nfs) { return vctest::nfsWriteFile(nfs, "/host.txt", "on the device\n"); }));
  EXPECT_EQ(server.umount(partition), 0);
  ASSERT_TRUE(eventually([&] { return gone(share->pid); }));
  EXPECT_EQ(server.stop(), 0);

  const std::string copy = dir / "back.img";
  ASSERT_EQ(ran("dd", {"if=" + device, "of=" + copy, "bs=1M", "skip=1", "count=64", "status=none"}), 0);
  EXPECT_EQ(vctest::toolOutput("ntfscat", {copy, "host.txt"}), "on the device\n");
}
