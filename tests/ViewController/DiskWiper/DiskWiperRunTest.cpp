// The disk wiper through its five steps on a macsim demo machine, driven as
// a person would: the stick wiped with One Pass Zeros to the success step
// and shown without partitions; a 64 MiB attached disk wiped with DoD
// 5220.22-M(E), its bytes the cipher stream of the last pass; the stick's
// volume wiped in its free space only, its files kept; the blank-area box
// off and locked for a whole disk; an abort that stops the task and ends on
// the failure step; the running system never offered; and the container's
// jump rules.
#include <QCheckBox>
#include <QLabel>

#include <unistd.h>

#include <fstream>
#include <optional>

#include "../Clone/CloneTestSupport.h"
#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "Shared/StepJump.h"
#include "Shared/UserInfoKeys.h"
#include "FuncLayer/LibDiskWiper/WipeStream.h"
#include "LogicalLayer/TaskModule/DiskWipe/DiskWipe.h"
#include "Platform/MainThreadWatch.h"
#include "Platform/ProcessRunner.h"
#include "support/TempDir.h"
#include "support/WatchedTarget.h"
#include "View/BorderButton.h"
#include "View/StaticTextViews.h"
#include "View/CustomProgressView.h"
#include "View/HighLightButton.h"
#include "ViewController/Main/Bottom/Clone/SelectDisk/View/NoAvaialbleDiskView.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/VC/DiskWiperResultViewController.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/VC/DiskWiperSelectDiskViewController.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/VC/DiskWiperSelectWipeMethodViewController.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/VC/DiskWiperWipingViewController.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/View/QxzSegmentedControl.h"
#include "ViewController/Main/Bottom/DiskWiper/Container/DiskWipperContainerViewController.h"

namespace {

using namespace vctest;
using vc::kit::Simulate::click;
using Step = DiskWiperStepType;

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class DiskWiperRun : public CloneFixture {
 protected:
  void SetUp() override {
    DiskWipe::Environment wipe;
    wipe.wiper.keys = [this] {
      std::lock_guard lock(keysLock);
      WipeStream::Key key{};
      key[0] = uint8_t(keys.size() + 1);
      key[15] = 0x5A;
      keys.push_back(key);
      return key;
    };
    TaskEngines engines;
    engines.diskWipe = std::make_shared<DiskWipeFactory>(wipe);
    tasks.SetEngines(engines);
    container = new DiskWipperContainerViewController(env(), &window);
    container->setGeometry(0, 0, 940, 720);
    container->show();
    QApplication::processEvents();
  }
  void TearDown() override { delete container; }

  auto* selectDisk() const { return static_cast<DiskWiperSelectDiskViewController*>(container->child(Step::diskWiperSelectDiskVC)); }
  auto* method() const {
    return static_cast<DiskWiperSelectWipeMethodViewController*>(container->child(Step::diskWiperSelectWipeMethodVC));
  }
  auto* wiping() const { return static_cast<DiskWiperWipingViewController*>(container->child(Step::diskWiperWipingVC)); }
  auto* success() const { return static_cast<DiskWiperResultViewController*>(container->child(Step::diskWiperSuccessVC)); }

  std::string diskNamed(const std::string& name) const {
    for (const UIDiskEntry& d : fetcher->getLatestDiskEntry())
      if (d.diskName == name) return d.diskIdentifier.value_or("");
    return {};
  }
  // Selects the row whose name line starts with `name`, the tile of
  // `methodName`, then Next and Continue.
  void wipe(const QString& name, const QString& methodName) {
    chooseMethod(name, methodName);
    click(method()->nextButton());
    ASSERT_NE(method()->alertSheet(), nullptr);
    click(method()->alertSheet()->sureButton());
    ASSERT_EQ(container->currentViewControllerIndex(), int(Step::diskWiperWipingVC));
  }
  void chooseMethod(const QString& name, const QString& methodName) {
    DiskWiperTableRowView* row = nullptr;
    for (DiskWiperTableRowView* r : selectDisk()->rows())
      if (r->diskNameLabel()->text().startsWith(name)) row = r;
    ASSERT_NE(row, nullptr) << name.toStdString();
    click(row->selectDiskButton());
    ASSERT_EQ(container->currentViewControllerIndex(), int(Step::diskWiperSelectWipeMethodVC));
    for (WiperMethodView* tile : method()->tiles())
      if (tile->wiperMethodModel()->methodName == methodName) click(tile);
    ASSERT_EQ(method()->choice().methodName, methodName);
  }
  void showContainers() {
    click(selectDisk()->segmentedControl(), QPoint(selectDisk()->segmentedControl()->width() * 3 / 4, 10));
    ASSERT_EQ(selectDisk()->diskWiperType(), DiskWiperType::container);
  }
  QString sheetText() const {
    return method()->alertSheet() ? method()->alertSheet()->contentTextView()->toPlainText() : QString();
  }
  bool endsOn(Step step) {
    return waitFor([&] { return container->currentViewControllerIndex() == int(step); }, 120000);
  }
  // A free-space wipe of the volume `name` with One Pass Zeros that ends on
  // the failure step; null where it does not.
  DiskWiperResultViewController* refusedFreeSpaceWipe(const QString& name) {
    showContainers();
    chooseMethod(name, QStringLiteral("One Pass Zeros"));
    if (!method()->eraseTipsButton()->isChecked()) return nullptr;
    click(method()->nextButton());
    click(method()->alertSheet()->sureButton());
    if (!endsOn(Step::diskWiperFailedVC)) return nullptr;
    return static_cast<DiskWiperResultViewController*>(container->child(Step::diskWiperFailedVC));
  }

  DiskWipperContainerViewController* container = nullptr;
  std::mutex keysLock;
  std::vector<WipeStream::Key> keys;
};

TEST_F(DiskWiperRun, TheStickWipedWithOnePassZerosReadsZeroAndHasNoPartitions) {
  const std::string stick = diskNamed("USB Flash Disk");
  ASSERT_FALSE(stick.empty());
  const auto window = machine.window("/dev/" + stick);
  ASSERT_TRUE(window);
  wipe(QStringLiteral("USB Flash Disk"), QStringLiteral("One Pass Zeros"));
  EXPECT_TRUE(defaults.get(DefaultsKeys::isTasking));
  ASSERT_TRUE(endsOn(Step::diskWiperSuccessVC));
  EXPECT_EQ(wiping()->precentLabel()->text(), "100.0%");
  EXPECT_FALSE(defaults.get(DefaultsKeys::isTasking));
  EXPECT_NE(success()->messageLabel()->text().indexOf("One Pass Zeros"), -1);

  vc::MainThreadWatch::Allowance checking;  // the test's own oracle
  vc::ProcessSpec cmp;
  cmp.program = "/usr/bin/cmp";
  cmp.args = {"-n", std::to_string(window->length), window->backingPath, "/dev/zero"};
  EXPECT_TRUE(vc::ProcessRunner::shared().run(cmp).ok()) << "every byte of the image reads zero";
  // The sidebar's list, read again at the end, shows the stick without partitions.
  for (const UIDiskEntry& d : fetcher->getLatestDiskEntry()) {
    if (d.diskIdentifier != stick) continue;
    for (const UIVolumeEntry& v : d.pArrVolume) EXPECT_EQ(v.diskIdentifier, stick);
  }
  EXPECT_FALSE(tasks.DiskIsBusy(stick));
  EXPECT_EQ(countdowns, 0) << "the shut-down box was not ticked";
  click(success()->doneButton());
  EXPECT_EQ(container->currentViewControllerIndex(), int(Step::diskWiperSelectDiskVC));
  EXPECT_EQ(container->lastTransition(), DiskWipperContainerViewController::TransitionOptions::slideRight);
}

TEST_F(DiskWiperRun, DoDOnAnAttachedDiskLeavesTheStreamOfItsLastPassAndShutsDownAfter) {
  const std::string image = machine.makeImage("wipe64.img", 64 << 20);
  ASSERT_FALSE(machine.attach(image, true, "WIPE64").empty());
  {
    vc::MainThreadWatch::Allowance preparing;  // the changed machine, read by the test itself
    fetcher->getSidebarAllDiskData(device->GetAllDiskInfoResume());
  }
  selectDisk()->viewWillAppear();
  wipe(QStringLiteral("WIPE64"), QStringLiteral("US DoD 5220.22-M(E)"));
  click(wiping()->shutDownButton());
  ASSERT_TRUE(endsOn(Step::diskWiperSuccessVC));
  EXPECT_EQ(countdowns, 1) << "the countdown follows a wipe that succeeded";
  std::lock_guard lock(keysLock);
  ASSERT_EQ(keys.size(), 1u) << "one random pass";
  vc::MainThreadWatch::Allowance checking;  // the test's own oracle
  vc::ProcessSpec stream;
  stream.program = "/usr/bin/openssl";
  stream.args = {"enc", "-aes-128-ctr", "-K", WipeStream::Hex(keys[0]), "-iv", std::string(32, '0')};
  stream.stdinData = std::string(64 << 20, '\0');
  stream.maxOutputBytes = 65 << 20;
  const auto expected = vc::ProcessRunner::shared().run(stream);
  ASSERT_TRUE(expected.ok());
  EXPECT_TRUE(readAll(image) == expected.out);
}

// A host disk that does not take the wipe's writes (a loop device over an
// image on a tmpfs with no room left to fill its holes: the kernel fails the
// writes when it writes them back): the wipe ends on the failure step, which
// says so in the system's words instead of calling the disk wiped.
TEST_F(DiskWiperRun, ADiskThatDoesNotTakeAWriteEndsOnTheFailureStepSayingSo) {
  if (::geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  vctest::ShortOfRoom room(16 << 20);
  ASSERT_TRUE(room.ok());
  const std::string image = room / "full.img";
  {
    vc::MainThreadWatch::Allowance preparing;
    std::ofstream(image, std::ios::binary).close();
    ASSERT_EQ(::truncate(image.c_str(), 8 << 20), 0);
    ASSERT_TRUE(room.NoMoreRoom());
  }
  std::optional<vctest::WatchedLoop> disk;
  {
    vc::MainThreadWatch::Allowance preparing;
    disk.emplace(image, 512);
  }
  ASSERT_TRUE(disk->ok());
  const std::string id = machine.attach(disk->path(), true, "FULL");
  ASSERT_FALSE(id.empty());
  {
    vc::MainThreadWatch::Allowance preparing;  // the changed machine, read by the test itself
    fetcher->getSidebarAllDiskData(device->GetAllDiskInfoResume());
  }
  selectDisk()->viewWillAppear();
  wipe(QStringLiteral("FULL"), QStringLiteral("One Pass Random"));
  ASSERT_TRUE(endsOn(Step::diskWiperFailedVC));
  EXPECT_EQ(static_cast<DiskWiperResultViewController*>(container->child(Step::diskWiperFailedVC))->messageLabel()->text(),
            "The disk did not take a write (Input/output error), so it may still hold some of its former data. "
            "Check the disk and its connection, then wipe it again.");
  vc::MainThreadWatch::Allowance cleaning;
  const vc::ProcessResult detached = machine.macsim({"detach", id});
  EXPECT_TRUE(detached.ok()) << detached.out << detached.err;
  EXPECT_TRUE(disk->Detach());
}

// The stick's FAT32 volume, copied out of its disk's image, as fsck.fat
// and mtools see it: the listing and both demo files' contents.
std::string stickFiles(const MacsimMachine& machine, const std::string& volume, const std::string& dir) {
  vc::MainThreadWatch::Allowance checking;  // the test's own oracle
  const auto window = machine.window("/dev/" + volume);
  if (!window) return "no window";
  auto run = [](std::vector<std::string> argv) {
    vc::ProcessSpec spec;
    spec.program = argv.at(0);
    spec.args.assign(argv.begin() + 1, argv.end());
    spec.extraEnv = {"MTOOLS_SKIP_CHECK=1", "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
    return vc::ProcessRunner::shared().run(spec);
  };
  const std::string copy = dir + "/stick-volume.img";
  run({"dd", "if=" + window->backingPath, "of=" + copy, "bs=512", "skip=" + std::to_string(window->offset / 512),
       "count=" + std::to_string(window->length / 512)});
  std::string seen = run({"fsck.fat", "-n", copy}).ok() ? "clean\n" : "damaged\n";
  seen += run({"mdir", "-i", copy, "-a", "::"}).out;
  for (const char* name : {"::Read Me.txt", "::notes.txt"}) seen += run({"mtype", "-i", copy, name}).out;
  return seen;
}

TEST_F(DiskWiperRun, TheSticksVolumeLosesOnlyItsFreeSpaceWithTheBoxOn) {
  const std::string volume = diskNamed("USB Flash Disk") + "s1";
  vctest::TempDir dir;
  const std::string before = stickFiles(machine, volume, dir.path());
  ASSERT_NE(before.find("A second small file."), std::string::npos) << before;
  showContainers();
  chooseMethod(QStringLiteral("STICK"), QStringLiteral("One Pass Zeros"));
  EXPECT_TRUE(method()->eraseTipsButton()->isEnabled());
  EXPECT_TRUE(method()->eraseTipsButton()->isChecked()) << "on by default where it can be true";
  EXPECT_FALSE(method()->eraseNoteLabel()->isVisible());
  click(method()->nextButton());
  EXPECT_TRUE(sheetText().startsWith("Only the free space of 'STICK' will be wiped: its files stay")) << sheetText().toStdString();
  click(method()->alertSheet()->sureButton());
  ASSERT_TRUE(endsOn(Step::diskWiperSuccessVC));
  EXPECT_NE(success()->messageLabel()->text().indexOf("its files are as they were"), -1);
  EXPECT_EQ(stickFiles(machine, volume, dir.path()), before);
}

// A volume left dirty (the FAT32 boot sector's state bit, as a mount sets it):
// the free-space wipe is refused before its first write, and the failure step
// says why instead of asking for another wipe that would be refused too.
TEST_F(DiskWiperRun, AFreeSpaceWipeOfADirtyVolumeEndsOnTheFailureStepSayingWhyAndWritesNothing) {
  const std::string volume = "/dev/" + diskNamed("USB Flash Disk") + "s1";
  const auto window = machine.window(volume);
  ASSERT_TRUE(window);
  ASSERT_TRUE(machine.markFat32Dirty(volume));
  const std::string before = readAll(window->backingPath);
  auto* failed = refusedFreeSpaceWipe(QStringLiteral("STICK"));
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->messageLabel()->text().toStdString(),
            "Nothing was written: this volume was not cleanly unmounted, so its free space cannot be trusted. "
            "Repair it, or mount it and eject it cleanly, then try again.");
  EXPECT_TRUE(readAll(window->backingPath) == before) << "a byte of the stick changed";
  click(failed->doneButton());
  ASSERT_EQ(container->currentViewControllerIndex(), int(Step::diskWiperSelectDiskVC));
}

// The stick's FAT32 volume, marked clean, with the chain of one of its files
// marked free in both FATs (a driver's fault, which fsck.fat reports): the
// free-space wipe would overwrite that file, so it is refused before its
// first write and the failure step says the volume needs a check.
TEST_F(DiskWiperRun, AFreeSpaceWipeOfAVolumeWhoseFileLiesOutsideItsFatEndsOnTheFailureStepAskingForACheck) {
  const std::string volume = "/dev/" + diskNamed("USB Flash Disk") + "s1";
  const auto window = machine.window(volume);
  ASSERT_TRUE(window);
  ASSERT_TRUE(machine.freeFat32Chain(volume, "notes.txt"));
  const std::string before = readAll(window->backingPath);
  auto* failed = refusedFreeSpaceWipe(QStringLiteral("STICK"));
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->messageLabel()->text().toStdString(),
            "Nothing was written: files of this volume use clusters that its allocation map calls free. The volume "
            "needs a check: repair it with chkdsk or fsck, then try again.");
  EXPECT_TRUE(readAll(window->backingPath) == before) << "a byte of the stick changed";
}

// An NTFS volume Windows hibernated (hiberfil.sys begins with "HIBR"): its
// $Bitmap may lag behind its files, so the free-space wipe is refused before
// its first write and the failure step says to shut Windows down fully.
TEST_F(DiskWiperRun, AFreeSpaceWipeOfAHibernatedNtfsVolumeEndsOnTheFailureStepAskingForAFullShutdown) {
  std::string volume;
  for (int s = 1; s <= 4 && volume.empty(); ++s) {
    const std::string id = diskNamed("USB3.0 Portable SSD") + "s" + std::to_string(s);
    if (machine.probe(id)["TYPE"] == "ntfs") volume = "/dev/" + id;
  }
  const auto window = machine.window(volume);
  ASSERT_TRUE(window);
  ASSERT_TRUE(machine.putNtfsHiberfile(volume, "HIBR"));
  const std::string before = readAll(window->backingPath);
  auto* failed = refusedFreeSpaceWipe(QStringLiteral("Windows Data"));
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->messageLabel()->text().toStdString(),
            "Nothing was written: Windows hibernated this volume or did not shut it down fully, so its free space "
            "cannot be trusted. Start Windows and shut it down fully, then try again.");
  EXPECT_TRUE(readAll(window->backingPath) == before) << "a byte of the disk changed";
}

TEST_F(DiskWiperRun, ForAWholeDiskTheBoxIsOffCannotBeTurnedOnAndTheWarningSaysAllGoes) {
  chooseMethod(QStringLiteral("USB Flash Disk"), QStringLiteral("One Pass Zeros"));
  EXPECT_FALSE(method()->eraseTipsButton()->isEnabled());
  EXPECT_FALSE(method()->eraseTipsButton()->isChecked());
  click(method()->eraseTipsButton(), QPoint(8, 12));  // on its box
  EXPECT_FALSE(method()->eraseTipsButton()->isChecked()) << "a click does not turn it on";
  EXPECT_TRUE(method()->eraseNoteLabel()->isVisible());
  EXPECT_EQ(method()->eraseNoteLabel()->text(), "Only a whole wipe is possible here: everything on it will be erased.");
  click(method()->nextButton());
  EXPECT_TRUE(sheetText().startsWith("All the data on container 'USB Flash Disk' will be permanently wiped"))
      << sheetText().toStdString();
  click(method()->alertSheet()->cancelButton());
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the dismissed sheet goes
  // Back to a volume the box can be true for: on again; turned off by the
  // user, the warning says everything on it goes.
  click(method()->cancelButton());
  showContainers();
  chooseMethod(QStringLiteral("STICK"), QStringLiteral("One Pass Zeros"));
  EXPECT_TRUE(method()->eraseTipsButton()->isChecked());
  click(method()->eraseTipsButton(), QPoint(8, 12));  // on its box
  EXPECT_FALSE(method()->eraseTipsButton()->isChecked());
  click(method()->nextButton());
  EXPECT_TRUE(sheetText().startsWith("All the data on container 'STICK'")) << sheetText().toStdString();
  click(method()->alertSheet()->cancelButton());
  EXPECT_EQ(container->currentViewControllerIndex(), int(Step::diskWiperSelectWipeMethodVC));
}

TEST_F(DiskWiperRun, AbortYesStopsTheWipeAndEndsOnTheFailureStep) {
  wipe(QStringLiteral("USB Flash Disk"), QStringLiteral("Peter Gutmann"));
  ASSERT_TRUE(waitFor([&] { return wiping()->progressView()->progress() > 0; }, 60000));
  click(wiping()->abortButton());
  ASSERT_NE(wiping()->alertSheet(), nullptr);
  click(wiping()->alertSheet()->cancelButton());
  EXPECT_EQ(container->currentViewControllerIndex(), int(Step::diskWiperWipingVC)) << "No lets it run on";
  click(wiping()->abortButton());
  click(wiping()->alertSheet()->sureButton());
  ASSERT_TRUE(endsOn(Step::diskWiperFailedVC));
  EXPECT_EQ(static_cast<DiskWiperResultViewController*>(container->child(Step::diskWiperFailedVC))->messageLabel()->text(),
            "The disk may still hold some of its former data. Wipe it again to erase it.");
  EXPECT_TRUE(tasks.WaitForTasksToEnd(std::chrono::seconds(5))) << "the task itself stopped";
  EXPECT_FALSE(defaults.get(DefaultsKeys::isTasking));
  EXPECT_EQ(countdowns, 0);
}

TEST_F(DiskWiperRun, TheRunningSystemIsNeverOfferedAndAnEmptyListShowsThePanel) {
  for (const UIDiskEntry& d : selectDisk()->diskEntries()) EXPECT_FALSE(d.isRunningSystem) << *d.diskIdentifier;
  EXPECT_FALSE(selectDisk()->diskEntries().empty());
  click(selectDisk()->segmentedControl(), QPoint(selectDisk()->segmentedControl()->width() * 3 / 4, 10));
  EXPECT_EQ(selectDisk()->diskWiperType(), DiskWiperType::container);
  for (const UIVolumeEntry& v : selectDisk()->volumeEntries()) {
    EXPECT_NE(v.mountPoint.value_or(""), "/");
    EXPECT_FALSE(v.isOsPartition) << *v.diskIdentifier;
  }
  EXPECT_EQ(selectDisk()->rows().size(), selectDisk()->volumeEntries().size());
  fetcher->getSidebarAllDiskData(std::vector<UIDiskEntry>{});
  selectDisk()->getLatestAllDisk();
  EXPECT_TRUE(selectDisk()->noAvaialbleDiskView()->isVisible());
  EXPECT_TRUE(selectDisk()->rows().empty());
}

TEST_F(DiskWiperRun, JumpsToTheShownStepPastTheLastOrWithIntegersChangeNothing) {
  center.post(NotificationName::diskWiperJumpVC, stepJumpInfo(Step::diskWiperSelectDiskVC, Step::diskWiperSelectDiskVC));
  center.post(NotificationName::diskWiperJumpVC, {{UserInfoKey::fromIndex, 2}, {UserInfoKey::toIndex, 3}});
  container->transitionViewController(0, 5);
  EXPECT_EQ(container->currentViewControllerIndex(), 0);
  postStepJump(NotificationName::diskWiperJumpVC, Step::diskWiperSelectDiskVC, Step::diskWiperSelectWipeMethodVC, center);
  EXPECT_EQ(container->currentViewControllerIndex(), 1);
  EXPECT_EQ(container->lastTransition(), DiskWipperContainerViewController::TransitionOptions::slideLeft);
  EXPECT_EQ(method()->tiles().size(), 8u);
  click(method()->cancelButton());
  EXPECT_EQ(container->currentViewControllerIndex(), 0);
}

TEST(DiskWiperMethodGrid, RowsBreakWithTheTrailingGapAndAreCentredEachOnItsOwn) {
  using VC = DiskWiperSelectWipeMethodViewController;
  // One row: the whole width used and centred.
  auto one = VC::gridFrames({100, 100}, 300);
  EXPECT_EQ(one.height, 48);
  EXPECT_EQ(one.frames[0], QRect(38, 0, 100, 48));
  EXPECT_EQ(one.frames[1], QRect(162, 0, 100, 48));
  // 100 + 24 + 100 = 224 fits 224; a third tile starts a row of its own.
  auto two = VC::gridFrames({100, 100, 60}, 224);
  EXPECT_EQ(two.frames[1].y(), 0);
  EXPECT_EQ(two.frames[2], QRect(82, 64, 60, 48));
  EXPECT_EQ(two.height, 48 + 64);
}

}  // namespace
