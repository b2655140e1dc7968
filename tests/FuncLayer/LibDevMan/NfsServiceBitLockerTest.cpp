// The NTFS write service end to end on a BitLocker partition of a macsim
// disk: the facade mounts it with its password, a file written through the
// NFS share lands encrypted on the disk, and dislocker (an independent
// reader) finds it in the decrypted volume afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "../LibBitLocker/SyntheticVolume.h"
#include "FuncLayer/DiskImage.h"
#include "FuncLayer/LibDevMan/TwkNfsServerService.h"
#include "Platform/Paths.h"
#include "mac_ntfs/app/ntfs_server.h"
#include "support/MacsimMachine.h"
#include "support/NfsShare.h"
#include "support/TempDir.h"

using namespace std::chrono_literals;

namespace {

constexpr uint64_t kVolumeBytes = 24u << 20;
constexpr uint64_t kPartitionStart = 1u << 20;

// A GPT disk image whose one partition holds an engine-built BitLocker volume.
std::string makeDisk(const vctest::MacsimMachine& machine, const vctest::TempDir& dir) {
  const std::string volume = dir / "volume.img";
  vctest::makeSparse(volume, kVolumeBytes);
  EXPECT_EQ(vctest::runTool({"mkntfs", "-F", "-Q", "-q", "-c", "4096", "-L", "Locked", volume}).status, 0);
  auto built = vctest::bitlocker::makeBitLockerVolume(volume, {0x8004, "share-pass"});
  EXPECT_TRUE(built.error.empty()) << built.error;
  const std::string disk = machine.makeImage("bitlocker-disk.img", kVolumeBytes + (4u << 20));
  EXPECT_EQ(vctest::runTool({"sgdisk", "-n", "1:2048:+" + std::to_string(kVolumeBytes / 1024) + "K", "-t", "1:0700", disk}).status, 0);
  EXPECT_EQ(vctest::runTool({"dd", "if=" + volume, "of=" + disk, "bs=1M", "seek=1", "conv=notrunc", "status=none"}).status, 0);
  return disk;
}

}  // namespace

TEST(NfsServiceBitLocker, FileWrittenThroughTheShareIsEncryptedOnTheDisk) {
  vctest::MacsimMachine machine;
  vctest::TempDir dir;
  const std::string disk = makeDisk(machine, dir);
  const std::string id = machine.attach(disk);
  ASSERT_FALSE(id.empty());
  const std::string partition = id + "s1";
  ASSERT_TRUE(machine.window("/dev/" + partition));

  TwkNfsServerService service(std::string(VC_BIN_DIR) + "/NFSServer");
  service.start_nfs_service();
  const std::string logs = vc::Paths::logsFolder();

  auto wrong = service.mountNfsVolume(partition, "Locked", id, std::string("USB"), std::string("not-it"), std::nullopt,
                                      std::nullopt);
  EXPECT_EQ(wrong.errorCode, TwkNfsService::kMountBadCredentials);
  auto none = service.mountNfsVolume(partition, "Locked", id, std::nullopt, std::string("share-pass"), std::nullopt,
                                     std::nullopt);
  EXPECT_EQ(none.errorCode, TwkNfsService::kMountFailed);  // no physical disk name: the server is not asked

  auto r = service.mountNfsVolume(partition, "Locked", id, std::string("USB"), std::string("share-pass"),
                                  std::string("000000-000000"), std::nullopt);
  ASSERT_EQ(r.errorCode, 0) << vctest::runTool({"cat", vctest::NfsShare::logFolder() + "/qmx_nfs_" + partition + ".log"}).out;
  auto info = service.getNtfsVolumeInfo(partition);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->strMountPoint, r.strMountPoint);
  EXPECT_EQ(service.getNfsVolumeStatus(partition), 0);

  auto share = vctest::NfsShare::find(partition);
  ASSERT_TRUE(share);
  ASSERT_TRUE(share->client([](nfs_context* nfs) {
    return vctest::nfsWriteFile(nfs, "/secret.txt", "kept encrypted\n") && vctest::nfsRename(nfs, "/secret.txt", "/kept.txt");
  }));
  EXPECT_EQ(service.unmountNfsVolume(partition), 0);
  for (int i = 0; i < 600 && ::kill(share->pid, 0) == 0; ++i) std::this_thread::sleep_for(100ms);
  EXPECT_NE(::kill(share->pid, 0), 0);
  EXPECT_EQ(service.unmountNfsVolume(partition), TwkNfsService::kUnmountNotHeld);
  EXPECT_EQ(service.stop_nfs_service(), 0);

  // The bytes on the disk are not the plain text; dislocker decrypts them.
  const std::string raw = dir / "raw.img", plain = dir / "plain.img";
  ASSERT_EQ(vctest::runTool({"dd", "if=" + disk, "of=" + raw, "bs=1M", "skip=1", "count=" + std::to_string(kVolumeBytes >> 20),
                             "status=none"}).status, 0);
  EXPECT_EQ(vctest::runTool({"grep", "-c", "kept encrypted", raw}).out, "0\n");
  auto dis = vctest::runTool({"dislocker-file", "-q", "-V", raw, "-ushare-pass", "--", plain});
  ASSERT_EQ(dis.status, 0) << dis.out;
  EXPECT_EQ(vctest::runTool({"ntfscat", plain, "kept.txt"}).out, "kept encrypted\n");
  EXPECT_EQ(vctest::runTool({"ntfsfix", "-n", plain}).status, 0);
}
