// The installer maker through its container on a macsim demo machine, driven
// as a person would: a catalog product (from a loopback catalog) or a local
// installer application chosen, the 32 GB flash drive chosen and the erase
// confirmed, the real task module writing the installer to the end; a
// cancel while downloading and while writing; a tampered package; what the
// USB step offers and refuses.
#include <QCheckBox>
#include <QLabel>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <tuple>

#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "Shared/UserInfoKeys.h"
#include "InstallerTestSupport.h"
#include "Kit/ManualScheduler.h"
#include "Tools/MessageInfo.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "View/SelectPackageButton.h"
#include "View/StaticTextViews.h"
#include "ViewController/Alert/AlertViewController.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerCloningViewController.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerFailedViewController.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerSelectOSViewController.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerSelectUSBViewController.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerSuccessViewController.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/View/OSListScrollView.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/View/OSView.h"
#include "View/TransparentScroller.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/View/OsInvalidView.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/View/USBDeviceViewItem.h"
#include "ViewController/Main/Bottom/OSInstaller/Container/OSInstallerContainerViewController.h"

namespace {

using namespace vctest;
using vc::kit::Simulate::click;
using Step = OSInstallerStepType;

// Gives each test a container already shown on a window, and helpers that walk it by clicks and
// waits. Data such as the catalog, defaults and tasks come from the base fixture through env(). A
// test that needs its own scheduler deletes this container and builds another in the same member.
class InstallerRun : public InstallerFixture {
 protected:
  void SetUp() override {
    container = new OSInstallerContainerViewController(env(), &window);
    container->setGeometry(0, 0, 940, 720);
    container->show();
    QApplication::processEvents();
  }
  // Deleting null does nothing, so a test may delete the container itself as long as it leaves
  // null or a new container behind.
  void TearDown() override { delete container; }

  OSInstallerSelectUSBViewController* usb() const { return container->selectUSBVC(); }
  OSInstallerCloningViewController* cloning() const { return container->cloningVC(); }
  // Polls the step index until it matches and gives false once `ms` have passed. The default of a
  // minute leaves room for a whole run; plain jumps between steps pass a shorter limit.
  bool on(Step step, int ms = 60000) {
    return waitFor([&] { return container->currentViewControllerIndex() == int(step); }, ms);
  }
  // The USB step's card of `disk`, once the hand-over has arrived.
  USBDeviceViewItem* card(const UIDiskEntry& disk) {
    // Matched by identifier and not by name, since the name need not be unique. Null means that
    // the step shows no such disk.
    for (USBDeviceViewItem* c : usb()->cards())
      if (c->entry().diskIdentifier == disk.diskIdentifier) return c;
    return nullptr;
  }
  // Picks the first product of the grid.
  void pickProduct() {
    const auto tiles = container->selectOSVC()->tiles();
    // An ASSERT in a void helper leaves only the helper, and the calling test goes on after it, so
    // a failure here can bring further ones in the test.
    ASSERT_EQ(tiles.size(), 1u);
    click(tiles.front());
    ASSERT_TRUE(on(Step::osInstallerSelectUSBVC, 2000));
    // The product follows the jump 0.2 s later.
    waitFor([] { return false; }, 400);
    // The wait before this has a condition that never holds, so it lasts its full 400 ms, twice
    // the delay of the hand-over. The type turning to online shows that the product has arrived.
    ASSERT_EQ(usb()->osInstallerType(), OSInstallerType::online);
  }
  // Chooses `disk` on the USB step and answers the erase question with yes.
  void chooseAndConfirm(const UIDiskEntry& disk) {
    USBDeviceViewItem* c = card(disk);
    ASSERT_NE(c, nullptr);
    // Kept from before the click and compared once the question is open. A comparison with 0 would
    // tie the helper to a container that has not run a task yet, while some tests come here more
    // than once.
    const uint64_t before = usb()->taskId();
    click(c->selectButton());
    // The question need not be open when click returns, so it is waited for before its text and
    // buttons are touched.
    ASSERT_TRUE(waitFor([&] { return usb()->confirmation() != nullptr; }));
    EXPECT_EQ(usb()->taskId(), before) << "no task before the answer";
    const QString question = usb()->confirmation()->contentTextView()->toPlainText();
    EXPECT_TRUE(question.contains(QString::fromStdString(disk.diskName.value_or("?")))) << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("erased"))) << question.toStdString();
    click(usb()->confirmation()->sureButton());
    ASSERT_TRUE(on(Step::osInstallerCloningVC, 5000));
  }
  // The second partition of the stick: an identifier of disk4 gives disk4s2. It is where the tests
  // look for the name of the finished installer.
  std::string stickVolume() const { return bigStick().diskIdentifier.value_or("") + "s2"; }
  // The demo's installer application, moved to `folder`; the USB step then has it as the local installer.
  std::string chooseLocalApp(const std::string& folder) {
    // EXPECT and not ASSERT, because an ASSERT can only stand in a function that returns void and
    // this one returns the path.
    EXPECT_TRUE(machine.run("installer", {"-pkg", scratch / "package.tar", "-target", "/Applications"}).ok());
    const std::string app = folder + "/Install macOS Test.app";
    // A rename, not a copy: the application leaves the machine's own Applications folder, and
    // `folder` must lie on the same file system or the call throws.
    std::filesystem::rename(machine.path("Applications/Install macOS Test.app"), app);
    // Set before the click, because the path that arrives on the USB step is compared with it.
    choice = QString::fromStdString(app);
    click(container->selectOSVC()->selectPackageButton());
    EXPECT_TRUE(on(Step::osInstallerSelectUSBVC, 2000));
    // The step can show before the path has been handed over, so the path is waited for
    // separately; a disk chosen earlier would meet a step without its installer.
    EXPECT_TRUE(waitFor([&] { return usb()->localInstallerPath() == *choice; }));
    return app;
  }

  // Owned by the fixture and freed in TearDown, also when a test has put another container here.
  OSInstallerContainerViewController* container = nullptr;
};

TEST_F(InstallerRun, ACatalogProductIsWrittenToTheConfirmedDiskThroughTheScreens) {
  products->addOSEntryDataArray(OSListDataFetcher::ProductList{product(sha1Of(pkg), true)});
  QApplication::processEvents();
  pickProduct();
  chooseAndConfirm(bigStick());
  std::set<QString> steps;
  ASSERT_TRUE(waitFor([&] {
    // Recorded at each poll, inside the condition, because the label is overwritten as the run
    // goes on: after the end only its last text could be read.
    steps.insert(cloning()->messageLabel()->text());
    return container->currentViewControllerIndex() == int(Step::osInstallerSuccessVC);
  }, 60000));
  EXPECT_TRUE(steps.count(QStringLiteral("Downloading the selected macOS...")));
  EXPECT_TRUE(steps.count(QStringLiteral("Creating the installer...")));
  EXPECT_EQ(cloning()->precentLabel()->text(), "100%");
  // Waited for and not read at once, since the flag may be cleared a little after the success step
  // shows.
  ASSERT_TRUE(waitFor([&] { return !defaults.get(DefaultsKeys::isTasking); }));
  // The first eight characters are the word and its space, which leaves the product's name after
  // them open.
  EXPECT_EQ(container->successVC()->osNameLabel()->text().left(8), "Install ");
  EXPECT_EQ(volumeName(stickVolume()), "Install macOS Test");
  EXPECT_EQ(machine.probe(stickVolume())["TYPE"], "vfat");
  // The end of a run must also give up its claim on the disk, or the disk would stay refused for
  // the next one.
  EXPECT_FALSE(tasks.DiskIsBusy(bigStick().diskIdentifier.value_or("")));
  click(container->successVC()->doneButton());
  EXPECT_TRUE(on(Step::osInstallerSelectOSVC, 2000));
}

// A catalog longer than the screen scrolls under a trackless scroller that
// fades out once the list is left alone.
TEST_F(InstallerRun, ALongProductListScrollsUnderAScrollerThatFadesOut) {
  // In place before the container is built again, so that the new scroller's animations run on
  // this clock and move only when the test advances it.
  vc::kit::ScopedManualScheduler time;
  delete container;
  container = new OSInstallerContainerViewController(env(), &window);
  container->setGeometry(0, 0, 940, 720);
  container->show();
  OSListDataFetcher::ProductList list;
  // Forty entries, versions 11.0 to 11.39, are to overfill the 720 pixel high container; the check
  // on the scroller's maximum below proves that they do.
  for (int i = 0; i < 40; ++i) {
    std::shared_ptr<MacOsProductEntry> p = product(sha1Of(pkg));
    p->osVersion = "11." + std::to_string(i);
    list.push_back(p);
  }
  products->addOSEntryDataArray(list);
  QApplication::processEvents();
  OSListScrollView* grid = container->selectOSVC()->scrollView();
  // The cast gives null for a scroller of another class, which ends the test before the pointer is
  // used.
  auto* scroller = qobject_cast<TransparentScroller*>(grid->verticalScroller());
  ASSERT_TRUE(scroller) << "the Kit's plain scroller";
  ASSERT_GT(scroller->maximum(), 0) << "the list fits: nothing to scroll";

  // An angle of 120 is one notch of a usual wheel, and the negative sign turns it towards the end
  // of the list, so the value must leave 0.
  vc::kit::Simulate::wheel(grid->viewport(), QPoint(0, -120), QPoint(100, 100));
  EXPECT_GT(scroller->value(), 0);
  // Just long enough for the value's own animation. The fade has not begun by then, so the
  // scroller must still be fully opaque.
  time.advance(TransparentScroller::kValueDuration);
  EXPECT_EQ(scroller->alphaValue(), 1.0);
  // The delay and the fade are passed in one go, so the scroller must be fully transparent at
  // exactly their sum.
  time.advance(TransparentScroller::kFadeOutDelay + TransparentScroller::kFadeOutDuration);
  EXPECT_EQ(scroller->alphaValue(), 0.0);
}

// The shutdown asked for on the progress step comes 2 s after the success
// step showed, also when another feature took the installer maker's place
// in between.
TEST_F(InstallerRun, TheShutdownAskedForComesAfterTheInstallerMakerHasGone) {
  delete container;
  // Delays of the container now pass only through advance(), while on() and waitFor() still run in
  // real time. The task itself works in real time, so the test needs both.
  vc::kit::ManualScheduler clock;
  OSInstallerScreenEnvironment e = env();
  e.scheduler = &clock;
  int countdowns = 0;
  // Counts the requests instead of opening anything. The counter is held by reference and outlives
  // the container, which matters because the call is expected after the container is gone.
  e.openShutDownCountdown = [&countdowns] { ++countdowns; };
  container = new OSInstallerContainerViewController(e, &window);
  container->setGeometry(0, 0, 940, 720);
  container->show();
  products->addOSEntryDataArray(OSListDataFetcher::ProductList{product(sha1Of(pkg))});
  QApplication::processEvents();
  ASSERT_EQ(container->selectOSVC()->tiles().size(), 1u);
  click(container->selectOSVC()->tiles().front());
  // pickProduct() is no use here: it waits in real time, which would not move this clock, and the
  // product would never be handed over.
  clock.advance(vc::kit::Ms(OSInstallerSelectOSViewController::kEntryDelayMs));
  ASSERT_EQ(usb()->osInstallerType(), OSInstallerType::online);
  chooseAndConfirm(bigStick());
  click(cloning()->shutDownButton());
  ASSERT_TRUE(defaults.get(DefaultsKeys::shutDownAfterOSInstallerProcessCompleted));
  // The start of the task hangs on the manual clock too. Without this step nothing would run and
  // the wait for the success step would time out.
  clock.advance(vc::kit::Ms(OSInstallerCloningViewController::kStartDelayMs));
  ASSERT_TRUE(on(Step::osInstallerSuccessVC));

  // Half of the 2 s pass with the container alive. Then 999 ms more make 1999 and the count must
  // still be 0; the last millisecond makes 2000 and the count must be 1.
  clock.advance(vc::kit::Ms(1000));
  delete container;  // the main window drops the installer maker for another feature
  // Null, so that TearDown does not delete the container a second time.
  container = nullptr;
  clock.advance(vc::kit::Ms(999));
  EXPECT_EQ(countdowns, 0);
  clock.advance(vc::kit::Ms(1));
  EXPECT_EQ(countdowns, 1) << "the shutdown the user asked for was dropped";
}

TEST_F(InstallerRun, ALocalInstallerApplicationIsWrittenAndAnyOtherApplicationIsRefusedWithoutATask) {
  ASSERT_TRUE(machine.run("installer", {"-pkg", scratch / "package.tar", "-target", "/Applications"}).ok());
  const std::string app = scratch / "Install macOS Test.app";
  std::filesystem::rename(machine.path("Applications/Install macOS Test.app"), app);
  // An application by its folder name only: it holds an empty Contents folder and nothing that
  // would make it an installer.
  std::filesystem::create_directories(scratch / "Notes.app/Contents");
  SelectPackageButton* local = container->selectOSVC()->selectPackageButton();

  choice = QString::fromStdString(scratch / "Notes.app");
  click(local);
  // The first step lets this application through. It is judged only when a disk is chosen, which
  // is why the test goes on to the USB step.
  ASSERT_TRUE(on(Step::osInstallerSelectUSBVC, 2000));
  ASSERT_TRUE(waitFor([&] { return usb()->localInstallerPath() == *choice; }));
  click(card(bigStick())->selectButton());
  ASSERT_TRUE(waitFor([&] { return usb()->osInvalidView()->isVisible(); }));
  EXPECT_EQ(usb()->osInvalidView()->titleLabel()->text(), "This file not macOS installer");
  EXPECT_EQ(usb()->confirmation(), nullptr);
  // Zero is the id before any task was made, so the refusal came before one was asked for.
  EXPECT_EQ(usb()->taskId(), 0u);

  // Going back and choosing again in the same container shows that the refusal leaves nothing
  // behind that blocks a good choice.
  click(usb()->backButton());
  ASSERT_TRUE(on(Step::osInstallerSelectOSVC, 2000));
  choice = QString::fromStdString(app);
  click(local);
  ASSERT_TRUE(on(Step::osInstallerSelectUSBVC, 2000));
  EXPECT_FALSE(usb()->osInvalidView()->isVisible()) << "hidden again at each appearance";
  ASSERT_TRUE(waitFor([&] { return usb()->localInstallerPath() == *choice; }));
  chooseAndConfirm(bigStick());
  ASSERT_TRUE(on(Step::osInstallerSuccessVC));
  EXPECT_EQ(volumeName(stickVolume()), "Install macOS Test");
  EXPECT_TRUE(std::filesystem::exists(app + "/Contents/Info.plist")) << "the user's application stays";
}

// Both rounds share one container, so the second also shows that a cancelled run leaves the
// screens ready for another. The first stops the download, the second the writing.
TEST_F(InstallerRun, ACancelWhileDownloadingOrWritingEndsOnTheFailureStepOnce) {
  for (bool writing : {false, true}) {
    SCOPED_TRACE(writing ? "writing" : "downloading");
    // Set before the run begins and taken away at the end of the round, so the setting does not
    // reach the other tests in this process.
    if (writing) ::setenv("MACSIM_CREATEINSTALLMEDIA_STEP_MS", "200", 1);
    products->addOSEntryDataArray(OSListDataFetcher::ProductList{product(sha1Of(pkg), !writing)});
    QApplication::processEvents();
    pickProduct();
    // Declared inside the loop, so the count starts from 0 in each round, and before the disk is
    // confirmed, so an early failure is counted too.
    int ends = 0;
    auto counter = center.addObserver(NotificationName::osInstallerFailed, [&](const vc::Notification&) { ++ends; });
    chooseAndConfirm(bigStick());
    ASSERT_TRUE(waitFor([&] {
      // The label reads like "87%"; without its last character it is 87, which is over 86 and
      // counts as writing. For the download, 2 percent is enough to know that bytes have arrived.
      const double p = cloning()->precentLabel()->text().chopped(1).toDouble();
      return writing ? p > 86 : p >= 2;
    }, 30000));
    click(cloning()->cancelButton());
    ASSERT_TRUE(on(Step::osInstallerFailedVC, 30000));
    EXPECT_EQ(container->failedVC()->messageLabel()->text(), "User canceled");
    // A full 300 ms in which a second failure notice could still arrive; without it the count of 1
    // could be read too early.
    waitFor([] { return false; }, 300);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(defaults.get(DefaultsKeys::isTasking));
    // The final volume name is the mark of a finished installer, so it must not be there after a
    // cancel in either round.
    EXPECT_NE(volumeName(stickVolume()), "Install macOS Test");
    const auto part = std::filesystem::path(downloads.path()) / "macOS Test_11.7.10_20G1427" / "InstallAssistant.pkg.part";
    // The partial file exists only in the downloading round. In the writing round the download had
    // already ended, and no file with the .part ending may be left.
    EXPECT_EQ(std::filesystem::exists(part), !writing) << "a cancelled download stays to be resumed";
    ::unsetenv("MACSIM_CREATEINSTALLMEDIA_STEP_MS");
    click(container->failedVC()->closeButton());
    ASSERT_TRUE(on(Step::osInstallerSelectOSVC, 2000));
  }
}

// Untouched: not one byte written (size, allocated blocks and change time the
// same). The image is flushed first: the file system may allocate blocks for
// the fixture's own fresh copy at write-back, which counts as no write of ours.
auto stamp(const std::string& image) {
  // Zeroed, so when the image cannot be opened the result is a tuple of zeros beside the recorded
  // failure, not whatever lay in memory.
  struct stat st {};
  const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << image;
  if (fd >= 0) {
    EXPECT_EQ(::fsync(fd), 0);
    EXPECT_EQ(::fstat(fd, &st), 0);
    ::close(fd);
  }
  // Compared as a whole. The time with its nanoseconds shows a write that leaves size and blocks
  // alike, such as the same bytes written over themselves.
  return std::make_tuple(st.st_size, st.st_blocks, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

TEST_F(InstallerRun, ATamperedPackageFailsBeforeTheDiskIsTouched) {
  // Shortens the calls below. The leading :: reaches the function of the same name, which the
  // lambda would otherwise hide.
  auto stamp = [this] { return ::stamp(stickImage); };
  const auto before = stamp();
  // Forty characters like a real SHA-1 in hex, but not the digest of the package served. The
  // download therefore runs to its end and fails on the comparison.
  products->addOSEntryDataArray(OSListDataFetcher::ProductList{product(std::string(40, 'a'))});
  QApplication::processEvents();
  pickProduct();
  chooseAndConfirm(bigStick());
  ASSERT_TRUE(on(Step::osInstallerFailedVC));
  EXPECT_EQ(container->failedVC()->messageLabel()->text(), "Failed to download the macOS package");
  EXPECT_EQ(stamp(), before);
  EXPECT_EQ(volumeName(stickVolume()), "") << "not erased";
}

// The same identifier can stand for another medium by the time the user says yes. Both rounds
// expect the refusal on the USB step itself, before a task exists.
TEST_F(InstallerRun, ADiskSwappedWhileTheQuestionIsOpenIsRefusedAndNothingIsWritten) {
  struct Case {
    const char* name;  // of the medium attached in the confirmed one's place
    bool listSeesTheSwap;
  };
  // Alike in name and size, with the list not yet refreshed: only the image behind the node differs.
  for (const Case& c : {Case{"USB 3.2 Flash Drive", false}, Case{"Backup Drive", true}}) {
    SCOPED_TRACE(c.name);
    products->addOSEntryDataArray(OSListDataFetcher::ProductList{product(sha1Of(pkg))});
    QApplication::processEvents();
    pickProduct();
    const UIDiskEntry confirmed = bigStick();
    const std::string id = confirmed.diskIdentifier.value_or("");
    // Read before the detach: afterwards the same node leads to the other image, and the path of
    // the confirmed one could no longer be found through it.
    const std::string confirmedImage = machine.window("/dev/" + id)->backingPath;
    click(card(confirmed)->selectButton());
    ASSERT_TRUE(waitFor([&] { return usb()->confirmation() != nullptr; }));

    ASSERT_TRUE(machine.macsim({"detach", id}).ok());
    // The first letter of the name keeps the images of the two rounds apart: other-U.img and
    // other-B.img. The size is the same in both, so it cannot give the swap away.
    const std::string other = machine.makeImage(std::string("other-") + c.name[0] + ".img", 32'000'000'000ull);
    // The test rests on this: with a new number the confirmed disk would merely be missing, not
    // replaced.
    ASSERT_EQ(machine.attach(other, true, c.name), id) << "the new medium takes the freed number";
    if (c.listSeesTheSwap) {
      vc::MainThreadWatch::Allowance preparing;  // the test's own refresh of the list
      fetcher->getSidebarAllDiskData(device->GetAllDiskInfoResume());
    }
    // Taken after the attach and before the answer, so that only what the answer sets off can make
    // a difference. Both images are watched, the removed one and the new one.
    const auto before = std::make_pair(stamp(confirmedImage), stamp(other));
    click(usb()->confirmation()->sureButton());
    ASSERT_TRUE(waitFor([&] { return usb()->osInvalidView()->isVisible(); }));
    EXPECT_EQ(usb()->osInvalidView()->titleLabel()->text(),
              "The disk you confirmed was replaced by another disk. Nothing was written. Please choose the disk again.");
    EXPECT_EQ(usb()->taskId(), 0u);
    // Gives a late jump to the progress step time to happen before the index is checked.
    waitFor([] { return false; }, 300);
    EXPECT_EQ(container->currentViewControllerIndex(), int(Step::osInstallerSelectUSBVC));
    EXPECT_FALSE(tasks.DiskIsBusy(id));
    EXPECT_EQ(std::make_pair(stamp(confirmedImage), stamp(other)), before);
    EXPECT_EQ(volumeName(id + "s2"), "");

    // The first stick back for the next case.
    ASSERT_TRUE(machine.macsim({"detach", id}).ok());
    // The fixture's record of the stick's image is set along with the attach, so that both name
    // the same file again.
    stickImage = confirmedImage;
    ASSERT_EQ(machine.attach(stickImage, true, "USB 3.2 Flash Drive"), id);
    {
      vc::MainThreadWatch::Allowance preparing;
      fetcher->getSidebarAllDiskData(device->GetAllDiskInfoResume());
    }
    click(usb()->backButton());
    ASSERT_TRUE(on(Step::osInstallerSelectOSVC, 2000));
  }
}

TEST_F(InstallerRun, ATaskWhoseSlotWasTakenEndsOnTheFailureStepAndALaterRunForgetsTheLastName) {
  vc::kit::ManualScheduler clock;
  delete container;
  OSInstallerScreenEnvironment e = env();
  e.scheduler = &clock;
  container = new OSInstallerContainerViewController(e, &window);
  container->setGeometry(0, 0, 940, 720);
  container->show();
  // A name as an earlier run would leave it, there before the USB step appears, so that its
  // clearing can be seen.
  defaults.set(DefaultsKeys::osName, QStringLiteral("com.apple.InstallAssistant.Older"));
  products->addOSEntryDataArray(OSListDataFetcher::ProductList{product(sha1Of(pkg))});
  QApplication::processEvents();
  click(container->selectOSVC()->tiles().front());
  // The manual clock stands in for pickProduct()'s real wait; 400 ms cover the hand-over of the
  // product.
  clock.advance(vc::kit::Ms(400));
  ASSERT_TRUE(on(Step::osInstallerSelectUSBVC, 2000));
  chooseAndConfirm(bigStick());
  EXPECT_EQ(defaults.get(DefaultsKeys::osName), "") << "the step's appearance forgets the last run's name";
  // Another request takes the task slot before the start, 0.2 s after the hand-over.
  EXPECT_EQ(tasks.CreateTask(17), 0u);
  // Only now does the confirmed run try to start, and it finds the slot taken. It must end as a
  // failure and also clear the tasking flag and its claim on the disk.
  clock.advance(vc::kit::Ms(OSInstallerCloningViewController::kStartDelayMs));
  ASSERT_TRUE(on(Step::osInstallerFailedVC, 5000)) << "no wait for a task that never started";
  EXPECT_EQ(container->failedVC()->messageLabel()->text(), "Failed to create the bootable disk");
  EXPECT_FALSE(defaults.get(DefaultsKeys::isTasking));
  EXPECT_FALSE(tasks.DiskIsBusy(bigStick().diskIdentifier.value_or("")));
  EXPECT_EQ(volumeName(stickVolume()), "");
}

TEST_F(InstallerRun, TheUsbStepOffersExternalDisksOnlyAndRefusesASmallOneWithoutAsking) {
  products->addOSEntryDataArray(OSListDataFetcher::ProductList{product(sha1Of(pkg))});
  QApplication::processEvents();
  pickProduct();
  std::vector<std::string> names;
  // Gathered in the order shown. The comparison below is of whole vectors, so a missing, extra or
  // differently ordered card fails it.
  for (USBDeviceViewItem* c : usb()->cards()) names.push_back(c->entry().diskName.value_or(""));
  std::vector<std::string> external;
  for (const UIDiskEntry& d : fetcher->getLatestDiskEntry())
    if (d.isExternal) external.push_back(d.diskName.value_or(""));
  EXPECT_EQ(names, external);
  EXPECT_EQ(usb()->containerView()->width(), 840) << "the demo's five external disks";

  const UIDiskEntry small = diskNamed("USB Flash Disk");
  // Clicked directly, since chooseAndConfirm() expects a question and this disk must be refused
  // without one.
  click(card(small)->selectButton());
  ASSERT_TRUE(waitFor([&] { return usb()->osInvalidView()->isVisible(); }));
  EXPECT_EQ(usb()->osInvalidView()->titleLabel()->text(), "Not enough space on the target disk");
  EXPECT_EQ(usb()->confirmation(), nullptr);
  EXPECT_EQ(usb()->taskId(), 0u);

  // The next choice is asked about on its own: the refusal of the small disk has gone.
  click(card(bigStick())->selectButton());
  ASSERT_TRUE(waitFor([&] { return usb()->confirmation() != nullptr; }));
  EXPECT_FALSE(usb()->osInvalidView()->isVisible()) << "the small disk's refusal stayed under the question";
  // The answer no must end the matter: no task and no message from the earlier refusal.
  click(usb()->confirmation()->cancelButton());
  EXPECT_FALSE(usb()->osInvalidView()->isVisible());
  EXPECT_EQ(usb()->taskId(), 0u);
}

TEST_F(InstallerRun, ARefusedTaskGivesItsDiskBackAndTheDiskIsTakenByItsIdentifier) {
  // A local package deleted after it was chosen: the task refuses it.
  const std::string pkgPath = scratch / "package.tar";
  choice = QString::fromStdString(pkgPath);
  click(container->selectOSVC()->selectPackageButton());
  ASSERT_TRUE(on(Step::osInstallerSelectUSBVC, 2000));
  ASSERT_TRUE(waitFor([&] { return usb()->localInstallerPath() == *choice; }));
  // Deleted between the choice and the answer, so the question still opens and only the task's own
  // check can find the file missing.
  std::filesystem::remove(pkgPath);
  const UIDiskEntry big = bigStick();
  click(card(big)->selectButton());
  ASSERT_TRUE(waitFor([&] { return usb()->confirmation() != nullptr; }));
  // Answered by hand, because chooseAndConfirm() waits for the progress step and this run must
  // stay on the USB step.
  click(usb()->confirmation()->sureButton());
  ASSERT_TRUE(waitFor([&] { return usb()->osInvalidView()->isVisible(); }));
  EXPECT_EQ(usb()->osInvalidView()->titleLabel()->text(), "Cannot find the macOS application");
  EXPECT_FALSE(tasks.DiskIsBusy(big.diskIdentifier.value_or(""))) << "the refused task let the disk go";
  EXPECT_EQ(container->currentViewControllerIndex(), int(Step::osInstallerSelectUSBVC));
}

}  // namespace

namespace {

// The bytes of a sparse image: where its data lies and what it holds (its
// holes read as zeros), without reading gigabytes of holes.
std::string contentDigest(const std::string& image) {
  // Unlike stamp(), this looks at the data itself and not at times, so two images compare equal
  // when their data lies in the same places and holds the same bytes.
  const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << image;
  if (fd < 0) return {};
  std::string map, bytes;
  const off_t size = ::lseek(fd, 0, SEEK_END);
  // SEEK_DATA skips holes and gives -1 once no data follows, which ends the loop; an image with no
  // data at all never enters it.
  for (off_t at = ::lseek(fd, 0, SEEK_DATA); at >= 0 && at < size;) {
    // The end of the file counts as a hole, so a last stretch of data that reaches the end is
    // closed as well.
    const off_t hole = ::lseek(fd, at, SEEK_HOLE);
    // Start and length of the stretch: data from 4096 up to a hole at 12288 adds "4096+8192;".
    map += std::to_string(at) + "+" + std::to_string(hole - at) + ";";
    std::string part(size_t(hole - at), '\0');
    EXPECT_EQ(::pread(fd, part.data(), part.size(), at), ssize_t(part.size()));
    // Only the digest of a stretch is kept, so memory is bounded by the largest stretch and not by
    // the sum of all.
    bytes += sha1Of(part);
    at = ::lseek(fd, hole, SEEK_DATA);
  }
  ::close(fd);
  return std::to_string(size) + ":" + map + sha1Of(bytes);
}

// Here the swap comes later than in the test above: the task already runs and stands just before
// the erase, so the refusal must come from the writer and show on the failure step.
TEST_F(InstallerRun, ADiskSwappedWhileTheTaskIsAboutToEraseEndsTheRunAndNothingIsWritten) {
  // The writer waits at its pause point until the test has swapped the disk.
  std::mutex m;
  std::condition_variable cv;
  bool reached = false, released = false;
  // Set before the disk is confirmed, since the running task calls it. It blocks the writer's
  // thread while the test's own thread goes on.
  beforeErase = [&] {
    std::unique_lock lock(m);
    reached = true;
    // Waiting gives up the mutex, so the test can read `reached` meanwhile. The condition covers
    // both a spurious wake-up and a release that came before the wait.
    cv.wait(lock, [&] { return released; });
  };
  auto release = [&] {
    std::lock_guard lock(m);
    released = true;
    cv.notify_all();
  };
  // Declared after the mutex, the condition variable and the flags, so it is destroyed before them
  // and the writer is let go while they still exist. On the normal path release() runs twice, and
  // the second call changes nothing.
  struct Release {
    std::function<void()> go;
    ~Release() { go(); }
  } always{release};  // a failed assertion must not leave the writer waiting

  chooseLocalApp(scratch.path());
  const UIDiskEntry confirmed = bigStick();
  const std::string id = confirmed.diskIdentifier.value_or("");
  const std::string confirmedImage = machine.window("/dev/" + id)->backingPath;
  chooseAndConfirm(confirmed);
  ASSERT_TRUE(waitFor([&] {
    // The flag is written on the writer's thread, so it is read under the same mutex.
    std::lock_guard lock(m);
    return reached;
  }, 30000));

  ASSERT_TRUE(machine.macsim({"detach", id}).ok());
  const std::string other = machine.makeImage("other.img", 32'000'000'000ull);
  ASSERT_EQ(machine.attach(other, true, "USB 3.2 Flash Drive"), id) << "the new medium takes the freed number";
  const auto before = std::make_pair(contentDigest(confirmedImage), contentDigest(other));
  // Forgets the calls made so far, the test's own detach and attach among them, so the list read
  // at the end holds only what followed the release.
  machine.clearCalls();
  release();

  ASSERT_TRUE(waitFor([&] {
    const int step = container->currentViewControllerIndex();
    // Either end stops the wait, so a run that wrongly succeeds is reported at once and not after
    // a minute's timeout.
    return step == int(Step::osInstallerFailedVC) || step == int(Step::osInstallerSuccessVC);
  }, 60000));
  ASSERT_EQ(container->currentViewControllerIndex(), int(Step::osInstallerFailedVC)) << "written to the other disk";
  EXPECT_EQ(container->failedVC()->messageLabel()->text(),
            "The disk you confirmed was replaced by another disk. Nothing was written. Please choose the disk again.");
  EXPECT_FALSE(container->failedVC()->detailLabel()->isVisible());
  EXPECT_EQ(std::make_pair(contentDigest(confirmedImage), contentDigest(other)), before);
  // The first argument names the command. Unchanged images could also follow from an erase that
  // failed, so the calls are checked for one that was tried.
  for (const auto& call : machine.calls()) EXPECT_NE(call["argv"][0], "eraseDisk") << call.dump();
  EXPECT_FALSE(tasks.DiskIsBusy(id));
  EXPECT_FALSE(defaults.get(DefaultsKeys::isTasking));
}

// Root runs only what no other user can change: a build whose tools lie in a
// folder anyone may write to is refused (before anything is written), and the
// failure step says which program and why, under its own text.
TEST_F(InstallerRun, AProgramRootRefusesEndsOnTheFailureStepWithTheLaunchersReason) {
  const std::string open = scratch / "open";
  std::filesystem::create_directories(open + "/tools");
  // Set explicitly, because the mode of a newly created folder is cut down by the process's umask.
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  // The same tools, the program itself linked in (a second name for the same file, not a symbolic link).
  const std::string program = open + "/macsim";
  std::error_code ec;
  // canonical() follows the tool's link to the real program. Hard links cannot cross file systems,
  // and in that case the error code leads to a plain copy instead.
  std::filesystem::create_hard_link(std::filesystem::canonical(MacsimMachine::toolsFolder() + "/diskutil"), program, ec);
  if (ec) std::filesystem::copy_file(std::filesystem::canonical(MacsimMachine::toolsFolder() + "/diskutil"), program);
  // Each link leads from open/tools up to open/macsim, so whichever tool is called, the file that
  // runs is `program` in the folder open to all.
  for (const auto& tool : std::filesystem::directory_iterator(MacsimMachine::toolsFolder()))
    std::filesystem::create_symlink("../macsim", open + "/tools/" + tool.path().filename().string());
  // Reads the old value when it is created, so it must stand before the setenv that follows. The
  // destructor puts the value back even when an ASSERT leaves the test early. The variable must
  // already be set, as a string cannot be made from null.
  struct Tools {
    std::string was = std::getenv("VOLCRAFT_TOOLS_DIR");
    ~Tools() { ::setenv("VOLCRAFT_TOOLS_DIR", was.c_str(), 1); }
  } restore;  // the machine's own set this for the test
  ::setenv("VOLCRAFT_TOOLS_DIR", (open + "/tools").c_str(), 1);
  // The expected reason is asked of the launcher itself, so the comparison below holds whatever
  // its wording. An empty answer would mean that it has no objection.
  const std::string why = vc::PrivilegedLauncher::whyAUserCanChange(program);
  ASSERT_FALSE(why.empty());
  choice = QString::fromStdString(scratch / "package.tar");
  click(container->selectOSVC()->selectPackageButton());
  ASSERT_TRUE(on(Step::osInstallerSelectUSBVC, 2000));
  ASSERT_TRUE(waitFor([&] { return usb()->localInstallerPath() == *choice; }));
  const auto before = contentDigest(stickImage);
  // Switched on only after the installer was chosen, so the rule for root applies to the run and
  // not to the preparation.
  launcher.asRoot = true;

  chooseAndConfirm(bigStick());
  ASSERT_TRUE(on(Step::osInstallerFailedVC));
  OSInstallerFailedViewController* failed = container->failedVC();
  EXPECT_EQ(failed->messageLabel()->text(), "Failed to install the macOS package");
  const QString reason = QString::fromStdString("Refused to run " + program + " as root: " + why);
  ASSERT_TRUE(failed->detailLabel()->isVisible());
  // Shown whole over its lines (a cut one keeps it whole in the tool tip).
  const QString shown =
      failed->detailLabel()->toolTip().isEmpty() ? failed->detailLabel()->text() : failed->detailLabel()->toolTip();
  // The label breaks the text into lines, perhaps inside a path. simplified() turns line breaks
  // into spaces and then all spaces go, so "Refused to\nrun" and "Refused to run" both become
  // "Refusedtorun".
  EXPECT_EQ(shown.simplified().remove(QLatin1Char(' ')), reason.simplified().remove(QLatin1Char(' ')));
  EXPECT_TRUE(failed->detailLabel()->text().startsWith(QStringLiteral("Refused to run /")));
  // A text of n lines holds n - 1 line breaks, hence the limit of one less than the number of
  // lines.
  EXPECT_LE(failed->detailLabel()->text().count(QLatin1Char('\n')), OSInstallerFailedViewController::kDetailLines - 1);
  EXPECT_GE(failed->closeButton()->y(), failed->detailLabel()->geometry().bottom()) << "Close below the reason";
  EXPECT_EQ(contentDigest(stickImage), before);

  // A later failure without a reason shows none.
  launcher.asRoot = false;
  click(failed->closeButton());
  ASSERT_TRUE(on(Step::osInstallerSelectOSVC, 2000));
  // The notices are posted by hand, without a task, so the same failure step is shown again and
  // gets a failure that carries a code but no detail.
  center.post(NotificationName::osInstallerJumpVC, {{UserInfoKey::fromIndex, Step::osInstallerSelectOSVC},
                                                    {UserInfoKey::toIndex, Step::osInstallerFailedVC}});
  ASSERT_TRUE(on(Step::osInstallerFailedVC, 2000));
  center.post(NotificationName::osInstallerFailed, {{UserInfoKey::osInstallerFailedReasonKey, int64_t(-0x1050008)}});
  EXPECT_EQ(failed->messageLabel()->text(), "User canceled");
  // The step is reused within the container, so the detail of the first failure would still show
  // here if the second did not clear it.
  EXPECT_FALSE(failed->detailLabel()->isVisible());
}

}  // namespace
