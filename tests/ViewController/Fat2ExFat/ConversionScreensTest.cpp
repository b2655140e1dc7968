// The FAT-to-exFAT conversion screens on macsim's demo machine with the real
// device model and task module: a whole conversion of an attached FAT32
// stick through the main window (files checked with mtools before and
// sleuthkit after), the demo's too-small volume, a forced remount failure,
// Abort; and the end steps' texts, countdown and way back, with time on a
// manual scheduler.
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "../Main/EntranceFeatureTestSupport.h"
#include "App/AppShellFixture.h"
#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "Shared/StepJump.h"
#include "Shared/UserInfoKeys.h"
#include "Kit/ManualScheduler.h"
#include "Kit/Nib.h"
#include "LogicalLayer/TaskModule/Fat2ExFat/Fat2ExFat.h"
#include "Platform/MainThreadWatch.h"
#include "Platform/ProcessRunner.h"
#include "View/BorderButton.h"
#include "View/CanTruncatedTextField.h"
#include "View/CustomProgressView.h"
#include "View/FunctionEntranceRowView.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"
#include "View/TaskStopAnimationView.h"
#include "ViewController/Alert/AlertViewController.h"
#include "ViewController/Dialogs/DialogScenes.h"
#include "ViewController/ShutDown/ShutDownViewController.h"
#include "ViewController/Main/Bottom/Fat2ExFat/Fat2ExFatConvertViewController.h"
#include "ViewController/Main/Bottom/Fat2ExFat/Fat2ExFatResultViewControllers.h"
#include "ViewController/Main/MainVC/MainViewController.h"
#include "ViewController/Main/MainVC/MainWindowController.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/DiskFunctionEntranceViewController.h"
#include "ViewController/Main/Top/Container/DiskFunctionContainerViewController.h"
#include "ViewController/Main/Top/View/SidebarRows.h"
#include "support/TempDir.h"

namespace {

using namespace vctest;
using Row = EntranceLayout::Row;
using S = Fat2ExFatStepType;

// Runs a command and waits for its end. The first element is the program and the rest its
// arguments; an empty list throws at at(0).
vc::ProcessResult tool(const std::vector<std::string>& argv) {
  vc::ProcessSpec spec;
  spec.program = argv.at(0);
  spec.args.assign(argv.begin() + 1, argv.end());
  spec.extraEnv = {"MTOOLS_SKIP_CHECK=1"};
  vc::MainThreadWatch::Allowance own;  // the test's own fixture or oracle
  return vc::ProcessRunner::shared().run(spec);
}

// A file's bytes as "<size> <hash>", short enough to print when two differ.
std::string digest(const std::string& bytes) {
  // std::hash need not give the same value in another run of the program, which is enough here
  // because both digests of a comparison are made in this process.
  return std::to_string(bytes.size()) + " " + std::to_string(std::hash<std::string>{}(bytes));
}

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return digest(out.str());
}

// Every file of a FAT volume (path -> digest), read with mtools.
std::map<std::string, std::string> fatFiles(const std::string& volume, const TempDir& dir) {
  const std::filesystem::path out = dir / "fat-files";
  std::filesystem::create_directories(out);
  // "::*" names everything in the root of the image given with -i, -s descends into folders, and
  // -n overwrites without asking, since a question would leave the test waiting.
  EXPECT_TRUE(tool({"mcopy", "-s", "-n", "-i", volume, "::*", out.string()}).ok());
  std::map<std::string, std::string> files;
  // Keys are paths relative to the output folder, the same form that fls -p prints, so the two
  // maps can be compared directly. Empty folders do not appear in either.
  for (const auto& e : std::filesystem::recursive_directory_iterator(out))
    if (e.is_regular_file()) files[std::filesystem::relative(e.path(), out).string()] = slurp(e.path());
  return files;
}

// Every file of an exFAT volume (path -> digest), read with sleuthkit's fls and icat.
std::map<std::string, std::string> exfatFiles(const std::string& volume) {
  std::map<std::string, std::string> files;
  const auto list = tool({"fls", "-r", "-p", "-F", volume});
  // A line such as "r/r 12:", a tab and "DCIM/a.jpg" gives the number 12 for icat and the path as
  // key. Deleted entries have a star before the number and do not match.
  static const std::regex line(R"(^r/r (\d+):\t(.+)$)");
  std::istringstream lines(list.out);
  for (std::string l; std::getline(lines, l);) {
    std::smatch m;
    // sleuthkit's own entries ($MBR, $FAT1, ..., the label) are no files of the volume
    if (!std::regex_match(l, m, line) || m[2].str()[0] == '$' || m[2].str().ends_with("(Volume Label Entry)")) continue;
    files[m[2].str()] = digest(tool({"icat", volume, m[1].str()}).out);
  }
  return files;
}

// The bytes of a volume of the machine, copied into a file of their own.
std::string copyVolume(const MacsimMachine& machine, const std::string& id, const TempDir& dir) {
  const auto window = machine.window("/dev/" + id);
  EXPECT_TRUE(window);
  if (!window) return {};
  const std::string out = dir / (id + ".vol");
  std::filesystem::copy_file(window->backingPath, out + ".disk");
  // dd counts in 512-byte sectors, so offset and length are divided by 512: a volume starting at
  // byte 1048576 is read with skip=2048.
  EXPECT_TRUE(tool({"dd", "if=" + out + ".disk", "of=" + out, "bs=512", "skip=" + std::to_string(window->offset / 512),
                    "count=" + std::to_string(window->length / 512), "status=none"})
                  .ok());
  // Needed for more than tidiness: copy_file refuses to overwrite, so a second copy of the same
  // volume into the same folder would throw if this file were still there.
  std::filesystem::remove(out + ".disk");
  return out;
}

// The demo's "USB Flash Drive": its MBR partition is a 600 MiB FAT32 volume
// "CAMERA" with folders and a few MiB of files, most of it free; its disk.
std::string attachCamera(const MacsimMachine& machine) { return machine.diskNamed("USB Flash Drive"); }

// Returns the identifier of the first volume with this name, or an empty string if there is none
// or it has no identifier.
std::string volumeOf(DeviceModule& device, const std::string& name) {
  vc::MainThreadWatch::Allowance preparing;  // the machine's records, read by the test itself
  for (const auto& d : device.GetAllDiskInfoResume())
    for (const auto& v : d.pArrVolume)
      if (v.volumeName == name) return v.diskIdentifier.value_or("");
  return {};
}

// --- through the main window --------------------------------------------------------------

class ConversionOnDemo : public AppShellFixture {
 protected:
  // Returns null instead of asserting, because a gtest ASSERT cannot be used in a function that
  // returns a value. Callers must check the result before going on.
  MainViewController* start() {
    watchFetchAllDisk();
    makeDelegate();
    // The conversion steps as the application's own storyboard makes them.
    for (const char* step : {"Fat2ExFatConvertViewController", "Fat2ExFatConvertSuccessViewController",
                             "Fat2ExFatConvertFailedViewController"}) {
      // Captured by value below, because the storyboard calls the lambda after this loop has moved
      // on.
      const QString id = QString::fromLatin1(step);
      storyboard.add(QStringLiteral("DiskFunction"), id,
                     [id] { return vc::kit::Storyboard::main().instantiate(QStringLiteral("DiskFunction"), id); });
    }
    auto* window = qobject_cast<MainWindowController*>(delegate->mainWindowController());
    if (!window || !waitForFirstList()) return nullptr;
    MainViewController* main = window->contentViewController();
    // The list can be there before the launch screen has gone, so the tests wait for both before
    // they click.
    if (!QTest::qWaitFor([&] { return !main->isLaunchLoadingViewAdded(); }, 30000)) return nullptr;
    return main;
  }
  // Returns false while no row has the title, so callers repeat it in a wait until the volume
  // turns up in the sidebar.
  static bool select(MainViewController* main, const QString& title) {
    SideBarOutlineView* outline = main->sideBarOutlineView();
    for (int r = 0; r < outline->numberOfRows(); ++r) {
      if (outline->itemAtRow(r).data().toString() != title) continue;
      // A real click in the middle of the row's height, so the selection takes the same path as a
      // user's.
      QTest::mouseClick(outline->viewport(), Qt::LeftButton, {},
                        QPoint(80, outline->visualRect(outline->itemAtRow(r)).center().y()));
      return true;
    }
    return false;
  }
  static QWidget* shownStep(MainViewController* main) {
    return main->currentContentVC() ? main->currentContentVC()->currentChild() : nullptr;
  }
};

TEST_F(ConversionOnDemo, AFat32StickBecomesExFatThroughTheInterfaceWithEveryFileKept) {
  TempDir dir;
  const std::string disk = attachCamera(machine);
  ASSERT_FALSE(disk.empty());
  // The stick has one MBR partition, so a disk "disk4" would give the volume "disk4s1".
  const std::string id = disk + "s1";
  // Read before the application starts, so the list shows the stick as nothing has touched it yet.
  const auto before = fatFiles(copyVolume(machine, id, dir), dir);
  // Guards the comparison at the end: two empty maps would be equal as well.
  ASSERT_EQ(before.size(), 7u);

  MainViewController* main = start();
  ASSERT_TRUE(main);
  ASSERT_TRUE(QTest::qWaitFor([&] { return select(main, "CAMERA"); }, 60000));
  DiskFunctionEntranceViewController* page = main->currentContentVC()->diskFunctionEntranceVC();
  QTest::mouseClick(page->rowView(Row::diskFat2ExFat)->clickButton(), Qt::LeftButton);
  ASSERT_TRUE(page->fat2ExFatAlert());
  QTest::mouseClick(page->fat2ExFatAlert()->sureButton(), Qt::LeftButton);

  ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<Fat2ExFatConvertViewController*>(shownStep(main)); }, 5000));
  auto* convert = qobject_cast<Fat2ExFatConvertViewController*>(shownStep(main));
  ASSERT_TRUE(QTest::qWaitFor([&] { return convert->titleLabel()->text() == "Convert FAT32 to ExFAT"; }, 5000));
  // The conversion really runs on the 600 MiB volume, hence the limit of two minutes.
  ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<Fat2ExFatConvertSuccessViewController*>(shownStep(main)); },
                              120000));
  // Read after the success step has replaced this one, so it is the last value that the progress
  // label showed.
  EXPECT_EQ(convert->precentLabel()->text(), "100%");
  auto* success = qobject_cast<Fat2ExFatConvertSuccessViewController*>(shownStep(main));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !success->messageTextView()->toPlainText().isEmpty(); }, 5000));
  EXPECT_EQ(success->messageTextView()->toPlainText(),
            "The disk 'USB Flash Drive' has been successfully converted to ExFAT from FAT32");

  const std::string after = copyVolume(machine, id, dir);
  // With -n the check only reports and repairs nothing, so the files are then read from the volume
  // exactly as the converter left it.
  const auto fsck = tool({"fsck.exfat", "-n", after});
  EXPECT_TRUE(fsck.ok()) << fsck.out << fsck.err;
  // Compares names, sizes and contents at once: a lost, extra or changed file makes the maps
  // differ.
  EXPECT_EQ(exfatFiles(after), before);

  // Done: back on the entrance page, which names the volume's new file system.
  QTest::mouseClick(success->doneButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // Fetched anew on every poll, since the page on screen can be replaced while the device
        // list is being refreshed. Each pointer is tested before it is used.
        auto* c = main->currentContentVC();
        return c && c->volumeEntry() && c->volumeEntry()->volumeName == "CAMERA" && c->currentChild() == c->diskFunctionEntranceVC() &&
               c->diskFunctionEntranceVC()->diskDesLabel()->toolTip().contains("ExFAT");
      },
      60000))
      << main->currentContentVC()->diskFunctionEntranceVC()->diskDesLabel()->text().toStdString() << " / "
      << main->currentContentVC()->diskFunctionEntranceVC()->diskDesLabel()->toolTip().toStdString();
  EXPECT_FALSE(defaults.get(DefaultsKeys::isTasking));
}

// The countdown windows on screen.
std::vector<ShutDownViewController*> shownCountdowns() {
  std::vector<ShutDownViewController*> shown;
  // Closed windows can still be among the top-level widgets, so only visible ones count.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* c = qobject_cast<ShutDownWindowController*>(w); c && c->isVisible())
      shown.push_back(c->contentAs<ShutDownViewController>());
  return shown;
}

// The success step's countdown runs once per conversion: cancelled, it stays
// cancelled when the window is minimised and restored.
TEST_F(ConversionOnDemo, ACancelledCountdownStaysCancelledWhenTheWindowIsMinimisedAndRestored) {
  ASSERT_FALSE(attachCamera(machine).empty());
  MainViewController* main = start();
  ASSERT_TRUE(main);
  // Installed after the launch, which runs on real time. From here on, scheduled steps move only
  // with advance(), while qWaitFor and the conversion itself still take real time.
  vc::kit::ScopedManualScheduler time;
  ASSERT_TRUE(QTest::qWaitFor([&] { return select(main, "CAMERA"); }, 60000));
  DiskFunctionEntranceViewController* page = main->currentContentVC()->diskFunctionEntranceVC();
  QTest::mouseClick(page->rowView(Row::diskFat2ExFat)->clickButton(), Qt::LeftButton);
  ASSERT_TRUE(page->fat2ExFatAlert());
  QTest::mouseClick(page->fat2ExFatAlert()->sureButton(), Qt::LeftButton);
  // The change of page waits on the scheduler, so without this the conversion step would not be on
  // screen yet.
  time.advance(vc::kit::Ms(600));
  auto* convert = qobject_cast<Fat2ExFatConvertViewController*>(shownStep(main));
  ASSERT_TRUE(convert);
  // Asks for the shutdown afterwards; the next line checks that the choice was stored, since the
  // success step acts on it.
  QTest::mouseClick(convert->shutDownButton(), Qt::LeftButton);
  ASSERT_TRUE(defaults.get(DefaultsKeys::shutDownAfterFat2ExFatProcessCompleted));
  ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<Fat2ExFatConvertSuccessViewController*>(shownStep(main)); },
                              120000));
  // Two separate steps: the first lets the success step receive its data, and the countdown opens
  // 2000 ms after that.
  time.advance(vc::kit::Ms(600));
  time.advance(vc::kit::Ms(2000));
  std::vector<ShutDownViewController*> countdowns = shownCountdowns();
  ASSERT_EQ(countdowns.size(), 1u);
  QTest::mouseClick(countdowns[0]->cancelButton(), Qt::LeftButton);
  // Lets the events left by the click run, so that the window has closed before it is looked for.
  QApplication::processEvents();
  EXPECT_TRUE(shownCountdowns().empty());

  QWidget* window = main->window();
  QTest::mouseClick(main->systemMinimizeButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMinimized(); }, 2000));
  window->showNormal();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isMinimized() && shownStep(main)->isVisible(); }, 2000));
  // Longer than the 2000 ms before a countdown opens, so one started again by restoring the window
  // would be visible by now.
  time.advance(vc::kit::Ms(3000));
  EXPECT_TRUE(shownCountdowns().empty()) << "the cancelled countdown came back";
}

// --- the conversion step in a container ------------------------------------------------------

class ConversionScreens : public ::testing::Test {
 protected:
  // The defaults are built on the store and the presenter on the defaults, so the three members
  // must stay declared in this order.
  ConversionScreens() : store(nullptr), defaults(store), presenter(defaults) {
    {
      vc::MainThreadWatch::Allowance preparing;  // the model's first reading, started by the test
      device->InitEnv();
    }
    tasks.SetDeviceModule(device);
    tokens.push_back(center.addObserver("", [this](const vc::Notification& n) {
      std::lock_guard lock(mutex);
      posts.push_back(n);
    }));
  }
  // The container goes first because it holds pointers to the other members. Tasks may still use
  // the device model, so it is shut down only after they have ended.
  ~ConversionScreens() override {
    container.reset();
    tasks.WaitForTasksToEnd(std::chrono::seconds(120));
    device->UninitEnv();
  }

  // The container on the volume, its conversion asked for as Yes does.
  void convert(const std::string& name) {
    std::shared_ptr<const UIVolumeEntry> volume;
    // An attached disk is seen at the device model's next scan.
    QTest::qWaitFor([&] {
      vc::MainThreadWatch::Allowance preparing;  // the test's own look at the machine
      for (const auto& d : device->GetAllDiskInfoResume())
        for (const auto& v : d.pArrVolume)
          if (v.volumeName == name) volume = std::make_shared<const UIVolumeEntry>(v);
      // The result of the wait is not looked at; the assertion on volume decides, so a volume that
      // never turns up ends the helper there.
      return volume != nullptr;
    }, 60000);
    ASSERT_TRUE(volume);
    // An existing container is used again with the volume it already has, whatever name was
    // passed. To convert another volume, a test must reset the container first.
    if (container) return convertAgain();
    DiskFunctionEnvironment env;
    // The container gets plain pointers to the fixture's members, so it must not outlive them.
    env.center = &center;
    env.defaults = &defaults;
    env.presenter = &presenter;
    // With the manual clock, page changes and delays in the container happen only when a test
    // calls advance().
    env.scheduler = &clock;
    env.taskModule = &tasks;
    env.deviceModule = [d = device] { return d; };
    container = std::make_unique<DiskFunctionContainerViewController>(volume, DiskType::volume, env);
    container->show();
    convertAgain();
  }
  // Convert and Yes on the container's entrance page.
  void convertAgain() {
    DiskFunctionEntranceViewController* page = container->diskFunctionEntranceVC();
    // The conversion can be asked for only from the entrance page, so a test must have closed an
    // earlier end step before it calls this.
    ASSERT_EQ(container->currentChild(), page);
    QTest::mouseClick(page->rowView(Row::diskFat2ExFat)->clickButton(), Qt::LeftButton);
    ASSERT_TRUE(page->fat2ExFatAlert());
    QTest::mouseClick(page->fat2ExFatAlert()->sureButton(), Qt::LeftButton);
    clock.advance(vc::kit::Ms(600));
    // Set on every conversion, since endStep() recognises the end by the current page no longer
    // being this screen.
    screen = qobject_cast<Fat2ExFatConvertViewController*>(container->currentChild());
    ASSERT_TRUE(screen);
  }
  // Waits for the end step, then lets its data come.
  QWidget* endStep() {
    // The task runs on real time, so this waits for it for up to two minutes; only then is the
    // manual clock moved on.
    EXPECT_TRUE(waitUntil([&] { return container->currentChild() != screen; }, 120000));
    clock.advance(vc::kit::Ms(600));
    return container->currentChild();
  }
  template <class F>
  static bool waitUntil(F done, int ms) {
    return QTest::qWaitFor(done, ms);
  }

  // Declared first and so destroyed last: the device model and the tasks work on this machine
  // until they are gone.
  MacsimMachine machine;
  std::shared_ptr<DeviceModule> device = std::make_shared<DeviceModule>(DeviceModule::Services{});
  TaskModule tasks;
  vc::NotificationCenter center;
  vc::UserDefaults store;
  Defaults defaults;
  SheetPresenter presenter;
  vc::kit::ManualScheduler clock;
  std::mutex mutex;
  std::vector<vc::Notification> posts;
  std::vector<vc::ObserverToken> tokens;
  std::unique_ptr<DiskFunctionContainerViewController> container;
  Fat2ExFatConvertViewController* screen = nullptr;
};

TEST_F(ConversionScreens, TheTooSmallVolumeEndsOnTheFailureStepWithTheConvertersMessage) {
  convert("WINDATA");
  // The busy marks are set as soon as the conversion starts, even though this one will be refused
  // for its size.
  EXPECT_TRUE(defaults.get(DefaultsKeys::isTasking));
  EXPECT_EQ(defaults.get(DefaultsKeys::taskingName), "Fat2ExFat");
  auto* failed = qobject_cast<Fat2ExFatConvertFailedViewController*>(endStep());
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->messageLabel()->text(), "The disk is too small for file system");
  // WINDATA's partition is 64 MB as the disk tool counts, 61 MiB.
  EXPECT_EQ(failed->detailLabel()->text(), "The volume is 61 MiB; the conversion needs at least 200 MiB.");
  EXPECT_TRUE(failed->detailLabel()->isVisible());
  EXPECT_EQ(failed->titleLabel()->text(), "Operation not possible now");
  // Asked of the disk itself and not of the interface: the refused volume is still FAT.
  EXPECT_EQ(machine.probe(volumeOf(*device, "WINDATA"))["TYPE"], "vfat");

  // Close: the entrance page again, and half a second later the busy marks go.
  QTest::mouseClick(failed->closeButton(), Qt::LeftButton);
  clock.advance(vc::kit::Ms(600));
  EXPECT_EQ(container->currentChild(), container->diskFunctionEntranceVC());
  EXPECT_FALSE(defaults.get(DefaultsKeys::isTasking));
}

TEST_F(ConversionScreens, AFailedRemountEndsOnTheSuccessStepWithItsNoteAndTheVolumeIsExFat) {
  ASSERT_FALSE(attachCamera(machine).empty());
  // Set up before the conversion starts, because the mount it makes fail comes at the conversion's
  // end.
  machine.injectFault("diskutil", {"mountDisk", "*"}, 1);
  convert("CAMERA");
  auto* success = qobject_cast<Fat2ExFatConvertSuccessViewController*>(endStep());
  ASSERT_TRUE(success);
  // The data is converted by then, so a failed mount does not turn the result into a failure; it
  // only adds a second line with what to do.
  EXPECT_EQ(success->messageTextView()->toPlainText(),
            "The disk 'USB Flash Drive' has been successfully converted to ExFAT from FAT32\n"
            "The conversion is done, but the volume could not be mounted again. Please mount it again to use it.");
  EXPECT_EQ(machine.probe(volumeOf(*device, "CAMERA"))["TYPE"], "exfat");
}

TEST_F(ConversionScreens, AbortThenYesEndsOnTheFailureStepWithTheVolumeAsTheTaskSays) {
  ASSERT_FALSE(attachCamera(machine).empty());
  convert("CAMERA");
  // Abort and Yes while the device monitor is still being paused, before
  // the task exists: the stop is kept for it.
  QTest::mouseClick(screen->abortButton(), Qt::LeftButton);
  AlertViewController* alert = screen->abortAlert();
  ASSERT_TRUE(alert);
  QTest::mouseClick(alert->sureButton(), Qt::LeftButton);
  // The animation lies on the Abort button itself, so the user sees the stop under way where it
  // was asked for.
  EXPECT_EQ(screen->taskStopAnimationView()->parentWidget(), screen->abortButton());
  EXPECT_TRUE(screen->taskStopAnimationView()->isVisible());
  auto* failed = qobject_cast<Fat2ExFatConvertFailedViewController*>(endStep());
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->messageLabel()->text(), "Operation was cancelled by the use");
  EXPECT_TRUE(failed->detailLabel()->isHidden()) << "a cancel found nothing on the volume";
  EXPECT_FALSE(screen->taskStopAnimationView()->isVisible());
  // The stop came before any conversion work, so the volume must still be FAT.
  EXPECT_EQ(machine.probe(volumeOf(*device, "CAMERA"))["TYPE"], "vfat");
}

// A healthy volume the converter turns down for what it found: its words go
// from the engine through the task to the failure step, below the code's
// sentence, and the disk is as it was. One FAT (mkfs.fat -f 1), which
// fsck.fat calls clean.
TEST_F(ConversionScreens, AVolumeWithOneFatEndsOnTheFailureStepSayingSo) {
  // 302 MiB hold 1 MiB before the partition (2048 sectors of 512 bytes) and a file system of 300
  // MiB. That is above the 200 MiB the conversion needs, so its size cannot be the reason for the
  // refusal.
  const std::string image = machine.makeImage("onefat.img", 302ull << 20);
  // The path is passed as an argument and reaches the script as "$0", so the shell does not
  // interpret spaces or other characters in it.
  ASSERT_TRUE(tool({"sh", "-c", "echo 'start=2048, type=c' | sfdisk -q \"$0\"", image}).ok());
  ASSERT_TRUE(
      tool({"mkfs.fat", "-F", "32", "-f", "1", "-n", "ONEFAT", "--offset", "2048", image, std::to_string(300 * 1024)})
          .ok());
  TempDir dir;
  const std::string volume = dir / "volume.img";
  // Cuts the partition out into a file of its own, since fsck.fat expects the file system to start
  // at the beginning of the file.
  ASSERT_TRUE(tool({"dd", "if=" + image, "of=" + volume, "bs=512", "skip=2048", "status=none"}).ok());
  const auto fsck = tool({"fsck.fat", "-n", volume});
  ASSERT_TRUE(fsck.ok()) << fsck.out;
  // Taken over the whole disk before it is attached, so that the comparison at the end covers the
  // partition table as well as the volume.
  const std::string before = tool({"sha256sum", image}).out;
  ASSERT_FALSE(machine.attach(image, true, "One FAT Stick").empty());
  convert("ONEFAT");
  auto* failed = qobject_cast<Fat2ExFatConvertFailedViewController*>(endStep());
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->messageLabel()->text(), "File system check error");
  EXPECT_TRUE(failed->detailLabel()->isVisible());
  // Only the beginning is compared, because the converter's message may go on after these words.
  EXPECT_TRUE(failed->detailLabel()->text().startsWith("The volume has one FAT; the conversion needs two"))
      << failed->detailLabel()->text().toStdString();
  EXPECT_EQ(tool({"sha256sum", image}).out, before);
}

TEST_F(ConversionScreens, TheSameVolumeConvertsAgainAfterAFailureOrAnAbortInTheSameWindow) {
  ASSERT_FALSE(attachCamera(machine).empty());
  // The demo's too-small volume fails twice, each time through a task of its own.
  convert("WINDATA");
  auto* failed = qobject_cast<Fat2ExFatConvertFailedViewController*>(endStep());
  ASSERT_TRUE(failed);
  // Kept because the same screen is used for the second run, where its task must have another
  // number.
  const uint64_t first = screen->taskId();
  QTest::mouseClick(failed->closeButton(), Qt::LeftButton);
  clock.advance(vc::kit::Ms(600));
  convertAgain();
  EXPECT_TRUE(defaults.get(DefaultsKeys::isTasking));
  // The container shows the same failure step object again, so the pointer is compared as well as
  // the outcome.
  ASSERT_EQ(endStep(), failed) << "the second Convert runs a task to its end";
  EXPECT_NE(screen->taskId(), first);
  EXPECT_EQ(failed->messageLabel()->text(), "The disk is too small for file system");
  // convert() would otherwise go on with this container and convert WINDATA a third time.
  container.reset();

  // Aborted, then converted to the end, in one window.
  convert("CAMERA");
  auto abort = [&] {
    QTest::mouseClick(screen->abortButton(), Qt::LeftButton);
    ASSERT_TRUE(screen->abortAlert());
    QTest::mouseClick(screen->abortAlert()->sureButton(), Qt::LeftButton);
  };
  abort();
  failed = qobject_cast<Fat2ExFatConvertFailedViewController*>(endStep());
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->messageLabel()->text(), "Operation was cancelled by the use");
  QTest::mouseClick(failed->closeButton(), Qt::LeftButton);
  clock.advance(vc::kit::Ms(600));
  // The mark must be gone before the next attempt, or the aborted run would still count as a task
  // in progress.
  EXPECT_FALSE(defaults.get(DefaultsKeys::isTasking));
  convertAgain();
  // Leaving "0%" shows that the screen used for the aborted run receives the progress of the new
  // task.
  ASSERT_TRUE(waitUntil([&] { return screen->precentLabel()->text() != "0%"; }, 60000)) << "a task reports";
  ASSERT_TRUE(qobject_cast<Fat2ExFatConvertSuccessViewController*>(endStep()));
  EXPECT_EQ(screen->precentLabel()->text(), "100%");
  EXPECT_EQ(machine.probe(volumeOf(*device, "CAMERA"))["TYPE"], "exfat");
}

// --- the end steps on their own -----------------------------------------------------------------

struct EndSteps {
  // Builds an end step with its outside effects replaced by counters. The lambdas capture this, so
  // the EndSteps object must outlive the step.
  template <class Step>
  std::unique_ptr<Step> make() {
    Fat2ExFatStepServices s;
    s.center = &services.center;
    s.defaults = &services.defaults;
    s.scheduler = &clock;
    s.resumeDevMonitor = [this] { ++resumed; };
    s.openShutDownCountdown = [this] { ++countdowns; };
    // Reads nfsKind when it is called, so a test chooses the answer by setting the field before
    // the failure is posted.
    s.nfsVolumeOfDisk = [this](const std::string&, int32_t* kind) -> std::optional<std::string> {
      *kind = nfsKind;
      return std::string("disk3s2");
    };
    auto step = std::make_unique<Step>();
    step->setServices(s);
    return step;
  }
  // Reads only the latest jump, as the pair of the step left and the step asked for; nothing is
  // returned if no jump was posted.
  std::optional<std::pair<S, S>> lastJump() {
    auto jumps = services.postsNamed(NotificationName::fat2ExFatAskDiskFunctionContainerPushVC);
    if (jumps.empty()) return std::nullopt;
    return readStepJump<S>(jumps.back());
  }
  ServicesUnderTest services;
  vc::kit::ManualScheduler clock;
  int resumed = 0, countdowns = 0;
  int32_t nfsKind = 0;
};

// The disk's name is what the success text quotes, and the file system given here is the former
// one.
UIVolumeEntry stick(const char* fileSystem) {
  UIVolumeEntry v;
  v.diskIdentifier = "disk3s1";
  v.parentName = "Travel Stick";
  v.filesystemName = fileSystem;
  return v;
}

TEST(ConversionEndSteps, SuccessNamesTheDiskAndFormerFileSystemAndOpensTheCountdownWhenAsked) {
  // Runs once without and once with the shutdown option, each with fresh services, so that no
  // counter or post is carried over.
  for (bool shutDown : {false, true}) {
    EndSteps t;
    t.services.defaults.set(DefaultsKeys::shutDownAfterFat2ExFatProcessCompleted, shutDown);
    auto step = t.make<Fat2ExFatConvertSuccessViewController>();
    step->show();
    // The step is shown first and gets its volume through this notification, the way the
    // container's steps get theirs.
    t.services.center.post(NotificationName::fat2ExFatSuccessed, {{UserInfoKey::volumeEntryKey, stick("FAT32")}});
    EXPECT_EQ(step->messageTextView()->toPlainText(), "The disk 'Travel Stick' has been successfully converted to ExFAT from FAT32");
    QTest::mouseClick(step->doneButton(), Qt::LeftButton);
    EXPECT_EQ(t.resumed, 1);
    EXPECT_EQ(t.lastJump(), std::make_pair(S::fat2ExFatConvertSuccessVC, S::diskFunctionEntranceVC));
    // The clock has not moved since the post, so this pins the delay exactly: nothing after 1999
    // ms, the countdown at 2000.
    t.clock.advance(vc::kit::Ms(1999));
    EXPECT_EQ(t.countdowns, 0);
    t.clock.advance(vc::kit::Ms(1));
    EXPECT_EQ(t.countdowns, shutDown ? 1 : 0);
  }
}

TEST(ConversionEndSteps, FailureTextsByCode) {
  struct Case {
    int64_t code;
    int32_t nfsKind;
    const char* text;
  };
  // The first two rows show that the sign of the code does not matter. The three rows with
  // -0x1010013 differ only in the kind of volume found on the disk: 1 and 2 have texts of their
  // own, and 0 falls back to "Unknown".
  for (const Case& c :
       {Case{-0x101000B, 0, "The disk is too small for file system"},
        Case{0x101000B, 0, "The disk is too small for file system"}, Case{-0x1010001, 0, "Unknown"},
        Case{-0x1090001, 0, "Task clash"},
        Case{-0x1010013, 1, "Please try again after locking BitLocker volume [disk3s2] on disk"},
        Case{-0x1010013, 2, "Please try again after disabling the write capability of NTFS volume [disk3s2] on disk"},
        Case{-0x1010013, 0, "Unknown"}}) {
    // Names the code in a failure message, in decimal: -0x101000B appears as -16842763.
    SCOPED_TRACE(c.code);
    EndSteps t;
    t.nfsKind = c.nfsKind;
    auto step = t.make<Fat2ExFatConvertFailedViewController>();
    step->show();
    t.services.center.post(NotificationName::fat2ExFatFailed, {{UserInfoKey::volumeEntryKey, stick("MS-DOS (FAT32)")},
                                                               {UserInfoKey::fat2ExFatFailedReasonKey, c.code}});
    EXPECT_EQ(step->messageLabel()->text(), c.text);
    QTest::mouseClick(step->closeButton(), Qt::LeftButton);
    EXPECT_EQ(t.lastJump(), std::make_pair(S::fat2ExFatConvertFailedVC, S::diskFunctionEntranceVC));
    // Longer than the 2000 ms after which a success would open the countdown, so a failure opens
    // none.
    t.clock.advance(vc::kit::Ms(3000));
    EXPECT_EQ(t.countdowns, 0);
  }
}

TEST(ConversionEndSteps, TheContainersStoryboardMakesTheStepsByClassName) {
  for (const char* name : {"Fat2ExFatConvertViewController", "Fat2ExFatConvertSuccessViewController",
                           "Fat2ExFatConvertFailedViewController"}) {
    // Asked for as the common base class, so a pointer alone would not show that the right step
    // was made.
    auto made = vc::kit::Storyboard::main().instantiate<Fat2ExFatStepViewController>("DiskFunction", name);
    ASSERT_TRUE(made) << name;
    // The meta-object gives the class of the object actually made, so a name registered for the
    // wrong step is noticed.
    EXPECT_EQ(made->metaObject()->className(), std::string(name));
  }
}

}  // namespace
