// The key finder end to end on a macsim demo machine: a BitLocker stick is
// attached, its key file or recovery-key text lies on the demo stick's
// volume, and the page finds it with the real search and device model,
// then unlocks through the mount task and the NTFS write service, or hands
// the key to the turn-off wizard, whose task decrypts the volume.
#include <QLabel>
#include <QPointer>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "../Main/EntranceFeatureTestSupport.h"
#include "BitLockerVolumes.h"
#include "Shared/NotificationNames.h"
#include "FuncLayer/LibDevMan/TwkNfsServerService.h"
#include "Kit/ManualScheduler.h"
#include "Kit/Simulate.h"
#include "LogicalLayer/DeviceModule/BitLockerDetector.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "View/BorderButton.h"
#include "View/FunctionEntranceRowView.h"
#include "ViewController/Main/Bottom/BitLocker/Container/BitLockerSteps.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerCredentialPage.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerKeyFinderViewController.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerPopWinContainerViewController.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerUnderlinedButton.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceBitLockerRow.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceBitLockerTaskManager.h"
#include "support/MacsimMachine.h"
#include "support/TempDir.h"

namespace {

using namespace vctest;
using vc::kit::Simulate::click;
using S = BitLockerKeyFinderState;
namespace fs = std::filesystem;

// The key file of the Windows-made volume with a startup key.
const std::string kStartupKey = "4381F759-C4F8-4DE0-BB61-FC33A831BDA5.BEK";

template <class F>
bool waitLong(F done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

std::string utf16le(const std::string& ascii) {
  std::string out;
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

void put(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A GPT disk whose one partition, from 1 MiB, holds `volume`; attached as
// an external disk. The partition's identifier.
std::string attachStick(const MacsimMachine& machine, const std::string& volume) {
  const uint64_t bytes = fs::file_size(volume);
  const std::string disk = machine.makeImage("bitlocker-stick.img", bytes + (4u << 20));
  EXPECT_EQ(runTool({"sgdisk", "-n", "1:2048:+" + std::to_string(bytes / 1024) + "K", "-t", "1:0700", disk}).exitStatus, 0);
  EXPECT_EQ(runTool({"dd", "if=" + volume, "of=" + disk, "bs=1M", "seek=1", "conv=notrunc,sparse", "status=none"}).exitStatus, 0);
  const std::string id = machine.attach(disk, true, "Locked Stick");
  return id.empty() ? id : id + "s1";
}

struct Machine {
  Machine() {
    nfs = std::make_shared<TwkNfsServerService>(std::string(VC_BIN_DIR) + "/NFSServer");
    nfs->start_nfs_service();
    TwkNfsService::Install(nfs);
  }
  // The service stops off the main thread, as the application stops it: its
  // unmounts and the last partition's release run tools.
  ~Machine() {
    std::async(std::launch::async, [this] {
      if (!partition.empty()) nfs->unmountNfsVolume(partition);
      nfs->stop_nfs_service();
      TwkNfsService::Install(nullptr);
      nfs.reset();
    }).get();
  }
  // The device model's list, read off the main thread as the application does.
  std::vector<UIDiskEntry> read() {
    return std::async(std::launch::async, [this] { return device->GetAllDiskInfoResume(); }).get();
  }
  std::optional<UIVolumeEntry> volume(const std::string& id) {
    for (const auto& d : read())
      for (const auto& v : d.pArrVolume)
        if (v.diskIdentifier == id) return v;
    return std::nullopt;
  }
  std::string mountPoint(const std::string& name) {
    for (const auto& d : read())
      for (const auto& v : d.pArrVolume)
        if (v.volumeName == name && v.mountPoint) return *v.mountPoint;
    return {};
  }
  // The request as the entrance's BitLocker row makes it, and the pop-up
  // opened on the key finder.
  void openKeyFinder(bool unlock) {
    auto v = volume(partition);
    ASSERT_TRUE(v);
    request->volumeID = "/dev/" + partition;
    request->volume = v->volumeName.value_or("");
    request->phyDiskID = v->parentIdentifer.value_or("");
    request->recoveryID = EntranceBitLockerManager::getRecoveryKeyID(v->bitLockerVolumeID.value_or(""));
    manager->setCurrentVolumeData(request);
    manager->setPopupServices(&s.defaults, &s.presenter, &clock);
    const auto disks = read();
    manager->setDiskList([disks] { return disks; });
    popup = qobject_cast<BitLockerPopWinContainerViewController*>(manager->makeCredentialPopup(unlock));
    ASSERT_TRUE(popup);
    s.presenter.present(popup, host.page);
    settle();
    popup->transitionViewController(0, 2);
    page = popup->keyFinderView();
    settle();
    ASSERT_EQ(page->comboboxLabel()->text().left(request->volume.size()).toStdString(), request->volume);
  }
  void find() {
    click(page->findButton());
    ASSERT_TRUE(waitLong([&] { return page->status() != S::finding; }));
    settle();
  }

  MacsimMachine machine;
  TempDir dir;
  std::shared_ptr<TwkNfsServerService> nfs;
  std::shared_ptr<DeviceModule> device = [] {
    DeviceModule::Services services;
    services.bitLocker = BitLockerDetector::Engine();
    return std::make_shared<DeviceModule>(services);
  }();
  ServicesUnderTest s;
  TestHost host;
  vc::kit::ManualScheduler clock;
  TaskModule tasks;
  std::shared_ptr<EntranceBitLockerTaskManager> manager =
      std::make_shared<EntranceBitLockerTaskManager>(tasks, s.center, device);
  std::shared_ptr<EntranceBitLockerRequest> request = std::make_shared<EntranceBitLockerRequest>();
  std::string partition;
  QPointer<BitLockerPopWinContainerViewController> popup;
  QPointer<BitLockerKeyFinderViewController> page;
};

// The Windows-made volume with a startup key and its key file, unpacked.
std::string unpackStartupKeyVolume(const TempDir& dir) {
  const std::string archive = std::string(VC_SOURCE_DIR) + "/tests/data/bitlocker/bitlocker-images.tar.xz";
  EXPECT_EQ(runTool({"tar", "-xJf", archive, "-C", dir.path(), "bitlocker-images/bitlk-aes-xts-128-startup-key.img",
                     "bitlocker-images/" + kStartupKey}).exitStatus, 0);
  return dir / "bitlocker-images";
}

TEST(KeyFinderOnMacsim, AKeyTextOnAnotherStickUnlocksTheVolumeThroughTheMountTask) {
  if (!haveBitLockerBench()) GTEST_SKIP() << "benchmarks not built";
  Machine m;
  const std::string volume = m.dir / "volume.img";
  const std::string recovery = makeBitLockerVolume(volume, "unlock pass");
  ASSERT_FALSE(recovery.empty());
  m.partition = attachStick(m.machine, volume);
  ASSERT_FALSE(m.partition.empty());
  auto locked = m.volume(m.partition);
  ASSERT_TRUE(locked);
  const auto ids = EntranceBitLockerManager::getRecoveryKeyID(locked->bitLockerVolumeID.value_or(""));
  ASSERT_FALSE(ids.empty());
  const std::string stick = m.mountPoint("STICK");
  ASSERT_EQ(stick, m.machine.path("Volumes/STICK"));
  const std::string found = stick + "/SUB/BitLocker Recovery Key.TXT";
  put(found, utf16le("\xFF\xFE" "BitLocker Drive Encryption recovery key\r\nIdentifier:\r\n\t" + ids.back() +
                     "\r\nRecovery Key:\r\n\t" + recovery + "\r\n"));

  m.openKeyFinder(true);
  m.find();
  ASSERT_EQ(m.page->status(), S::findSuccess);
  EXPECT_EQ(m.page->recoveryFile().toStdString(), found);
  EXPECT_TRUE(m.page->holdsKey());
  click(m.page->unlockItButton());
  ASSERT_TRUE(waitLong([&] { return m.page->status() == S::findUnlockSuccess || m.s.presenter.showingCount() > 1; }));
  ASSERT_EQ(m.page->status(), S::findUnlockSuccess) << "the mount failed: " << m.request->errorId.value_or(0);
  EXPECT_EQ(m.request->recoveryKey, "");

  // The entrance page's row of the volume, made anew, says it is unlocked.
  auto v = m.volume(m.partition);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->mountStatus, 13);
  m.host.volume = std::make_shared<UIVolumeEntry>(*v);
  EntranceBitLockerRow row(m.host, m.s.services(), m.manager);
  EXPECT_EQ(row.getDiskTurnOffEntranceRowView()->titleLabel()->toolTip().toStdString(), "BitLocker volume is unlocked");
  click(m.page->doneButton());
  EXPECT_FALSE(m.page && m.page->holdsKey());
}

// The Windows-made volume whose startup key is a .BEK file. The key file
// the page finds opens it; a file of that name that is no key file is
// refused as a credential, and the page says the unlock failed.
TEST(KeyFinderOnMacsim, AKeyFileFoundIsTheStartupKeyAndAFalseOneFailsCleanly) {
  Machine m;
  const std::string unpacked = unpackStartupKeyVolume(m.dir);
  m.partition = attachStick(m.machine, unpacked + "/bitlk-aes-xts-128-startup-key.img");
  ASSERT_FALSE(m.partition.empty());
  const std::string found = m.mountPoint("STICK") + "/SUB/" + kStartupKey;
  fs::create_directories(fs::path(found).parent_path());
  fs::copy_file(unpacked + "/" + kStartupKey, found);

  m.openKeyFinder(true);
  m.find();
  ASSERT_EQ(m.page->status(), S::findSuccess);
  EXPECT_EQ(m.page->recoveryFile().toStdString(), found);
  EXPECT_FALSE(m.page->holdsKey());

  // The engine takes the key file as the volume's startup key.
  auto mountWith = [&](const std::string& file) {
    return std::async(std::launch::async, [&] {
             return m.nfs->mountNfsVolume(m.partition, m.request->volume, m.request->phyDiskID, "Locked Stick",
                                          std::nullopt, std::nullopt, file);
           }).get();
  };
  const auto opened = mountWith(found);
  EXPECT_NE(opened.errorCode, TwkNfsService::kMountBadCredentials);
  if (opened.errorCode == 0) std::async(std::launch::async, [&] { m.nfs->unmountNfsVolume(m.partition); }).get();

  put(found, std::string(156, 'x'));
  click(m.page->unlockItButton());
  ASSERT_TRUE(waitLong([&] { return m.s.presenter.showingCount() > 1; }));
  EXPECT_EQ(m.request->errorId, -0x1030007);
  EXPECT_EQ(m.page->status(), S::findSuccess);
  EXPECT_EQ(mountWith(found).errorCode, TwkNfsService::kMountBadCredentials);
}

TEST(KeyFinderOnMacsim, TurnOffWithAKeyTextEndsInAPlainVolume) {
  if (!haveBitLockerBench()) GTEST_SKIP() << "benchmarks not built";
  Machine m;
  const std::string volume = m.dir / "volume.img";
  const std::string recovery = makeBitLockerVolume(volume, "turn-off pass");
  ASSERT_FALSE(recovery.empty());
  m.partition = attachStick(m.machine, volume);
  ASSERT_FALSE(m.partition.empty());
  auto v = m.volume(m.partition);
  ASSERT_TRUE(v);
  const auto ids = EntranceBitLockerManager::getRecoveryKeyID(v->bitLockerVolumeID.value_or(""));
  ASSERT_FALSE(ids.empty());
  put(m.mountPoint("STICK") + "/key.txt", utf16le("Identifier: " + ids.back() + "\r\nRecovery Key: " + recovery));

  m.openKeyFinder(false);
  m.find();
  ASSERT_EQ(m.page->status(), S::findSuccess);
  click(m.page->unlockItButton());
  EXPECT_FALSE(m.popup && m.s.presenter.isShowing(m.popup));
  EXPECT_EQ(m.request->recoveryKey, recovery);
  ASSERT_EQ(m.s.count(NotificationName::bitLockerFunctionContainerPushVC), 1);

  // The wizard's turn-off step with the key the finder handed over.
  BitLockerStepServices services;
  services.manager = m.manager;
  services.center = &m.s.center;
  services.defaults = &m.s.defaults;
  services.scheduler = &m.clock;
  BitLockerTurnOffViewController step;
  step.setServices(services);
  step.show();
  ASSERT_TRUE(waitLong([&] { return m.s.count(NotificationName::bitLockerFunctionContainerPushVC) == 2; }));
  EXPECT_EQ(step.precentLabel()->text(), "100.0%");
  const std::string plain = m.dir / "plain.img";
  const auto window = m.machine.window("/dev/" + m.partition);
  ASSERT_TRUE(window);
  ASSERT_EQ(runTool({"dd", "if=" + window->backingPath, "of=" + plain, "bs=1M", "skip=" + std::to_string(window->offset >> 20),
                     "count=" + std::to_string(window->length >> 20), "status=none"}).exitStatus, 0);
  EXPECT_EQ(runTool({"ntfsfix", "-n", plain}).exitStatus, 0);
  m.partition.clear();
}

}  // namespace
