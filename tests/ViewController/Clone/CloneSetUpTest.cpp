// The clone set-up screen and its disk picker on a macsim demo machine,
// driven through their widgets: which disks each slot offers, the checks of
// the task module on every pick and the reason shown for a refusal, the
// destination lock, the bottom buttons, the confirmation before anything
// starts, and the clearing of the picks.
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "Shared/UserInfoKeys.h"
#include "CloneTestSupport.h"
#include "Extension/FontExtension.h"
#include "Tools/TextHelper.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "View/HoverButton.h"
#include "View/PreventClickView.h"
#include "View/SystemCloseButton.h"
#include "View/StaticTextViews.h"
#include "ViewController/Main/Bottom/Clone/Child/VC/CloneDiskViewController.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneHintViews.h"
#include "ViewController/Main/Bottom/Clone/Child/View/HoverClickView.h"
#include "ViewController/Main/Bottom/Clone/Child/View/SelectDiskHoverView.h"
#include "ViewController/Main/Bottom/Clone/SelectDisk/View/NoAvaialbleDiskView.h"

namespace {

using namespace vctest;
using vc::kit::Simulate::click;

// Keeps the order of the list, so comparing the result with an expected vector checks the order of
// the disks as well as which ones are there. An entry without an identifier becomes an empty
// string instead of being dropped.
std::vector<std::string> ids(const std::vector<UIDiskEntry>& list) {
  std::vector<std::string> out;
  for (const UIDiskEntry& d : list) out.push_back(d.diskIdentifier.value_or(""));
  return out;
}

// Each test gets a live screen inside the fixture's window. The screen works with the fixture's
// own centre, defaults, presenter and task module, so a test can post to it and read the resulting
// state from either side.
class CloneSetUp : public CloneFixture {
 protected:
  void SetUp() override {
    screen = new CloneDiskViewController(env(), &window);
    screen->setGeometry(0, 0, 940, 720);
    screen->show();
    // The appear and disappear hooks are called by hand here and in TearDown. The events are then
    // processed so that the layout has settled before a test reads geometry or clicks at a
    // position.
    screen->viewWillAppear();
    QApplication::processEvents();
  }
  void TearDown() override {
    // TearDown runs before the fixture's destructor, so the screen goes while the window, the
    // centre and the task module it uses are still alive.
    screen->viewWillDisappear();
    delete screen;
  }

  // A click on the empty part of a tile, where a person clicks it.
  void clickTile(HoverClickView* tile) {
    // The point is 20 in from the left and 20 up from the bottom edge. clickAt sends the click to
    // whatever widget lies there, so an overlay that locks the tile receives it instead of the
    // tile.
    clickAt(screen, tile->mapTo(screen, QPoint(20, tile->height() - 20)));
  }
  // Opens the slot's picker through its tile and picks `id` with its Select button.
  void pickThroughPicker(HoverClickView* tile, const std::string& id) {
    clickTile(tile);
    SelectDiskViewController* picker = screen->selectDiskSheet();
    // A fatal assertion leaves only this helper. The calling test runs on, which is why callers
    // check the state of the screen afterwards.
    ASSERT_NE(picker, nullptr);
    for (SelectDiskTableRowView* row : picker->rows()) {
      // Rows are matched by the name they display, not by identifier, so the disks of the demo
      // machine need distinct names here; the first match wins.
      if (row->diskNameLabel()->text().toStdString() == disk(id).diskName.value_or("")) {
        click(row->selectDiskButton());
        QApplication::processEvents();
        // The pick closes the picker, so the loop must not go on to another of its rows.
        return;
      }
    }
    ADD_FAILURE() << id << " is not offered";
  }
  void pick(ClickSource slot, const std::string& id) {
    // Posts the pick straight to the centre, as the picker would, but without its filtering. That
    // lets tests submit disks the picker never offers, such as disk0 as a destination or the
    // source disk a second time.
    center.post(NotificationName::selectedDisk, {{UserInfoKey::clickSourceKey, slot}, {UserInfoKey::diskEntryKey, disk(id)}});
    QApplication::processEvents();
  }
  HoverClickView* sourceTile() const { return screen->selectDiskHoverView()->leftView(); }
  HoverClickView* destinationTile() const { return screen->selectDiskHoverView()->rightView(); }

  CloneDiskViewController* screen = nullptr;
};

TEST_F(CloneSetUp, PickingBothDisksThroughThePickersEnablesStartAndNothingStartsWithoutYes) {
  // At first: Start alone, 140 wide, centred and disabled; the destination locked.
  EXPECT_FALSE(screen->startButton()->isEnabled());
  EXPECT_TRUE(screen->cancelButton()->isHidden());
  EXPECT_EQ(screen->startButton()->width(), 140);
  EXPECT_EQ(screen->startButton()->geometry().center().x(), screen->bottomView()->geometry().center().x());
  clickTile(destinationTile());
  EXPECT_EQ(screen->selectDiskSheet(), nullptr) << "the destination opens only after a source";

  pickThroughPicker(sourceTile(), "disk3");
  EXPECT_EQ(presenter.showingCount(), 0) << "a pick closes the picker";
  EXPECT_TRUE(screen->sourcesEnable());
  EXPECT_EQ(screen->cloneDiskType(), CloneDiskType::disk);
  EXPECT_EQ(screen->selectedSourceDiskView()->parentWidget(), sourceTile());
  // An accepted source already creates a task and reserves the disk, before any destination
  // exists. The id is kept both in the defaults and on the screen, and 0 stands for no task.
  const uint64_t task = defaults.get(DefaultsKeys::cloneModuleTaskId);
  EXPECT_NE(task, 0u);
  EXPECT_EQ(task, screen->taskId());
  EXPECT_TRUE(tasks.DiskIsBusy("disk3"));

  // The destination picker offers the external disks but the source.
  clickTile(destinationTile());
  ASSERT_NE(screen->selectDiskSheet(), nullptr);
  // disk3 is left out as the source and disk0 because it is not external, so one disk remains.
  EXPECT_EQ(ids(screen->selectDiskSheet()->diskEntries()), std::vector<std::string>{"disk2"});
  click(screen->selectDiskSheet()->rows().front()->selectDiskButton());
  QApplication::processEvents();
  EXPECT_TRUE(screen->destinationEnable());

  // Cancel and Start side by side, 120 each, 16 apart.
  EXPECT_TRUE(screen->startButton()->isEnabled());
  EXPECT_FALSE(screen->cancelButton()->isHidden());
  EXPECT_EQ(screen->cancelButton()->width(), 120);
  // QRect::right() is x + width - 1, hence the extra 1. With Cancel at x = 0 and 120 wide, right()
  // is 119; Start at x = 136 then gives 136 - 119 - 1 = 16.
  EXPECT_EQ(screen->startButton()->x() - screen->cancelButton()->geometry().right() - 1, 16);
  EXPECT_TRUE(screen->alertMessageStr().startsWith("All data on [USB3.0 Portable SSD (402.65 MB)]"))
      << screen->alertMessageStr().toStdString();

  // Start asks first; No keeps the picks and starts nothing.
  takePosts();
  click(screen->startButton());
  ASSERT_NE(screen->alertSheet(), nullptr);
  EXPECT_EQ(screen->alertSheet()->contentTextView()->string(), screen->alertMessageStr());
  click(screen->alertSheet()->cancelButton());
  QApplication::processEvents();
  // After No, the sheet must be gone, the picks still valid and the device monitor still running,
  // so that Start can be pressed a second time below.
  EXPECT_EQ(presenter.showingCount(), 0);
  EXPECT_TRUE(screen->startButton()->isEnabled());
  EXPECT_FALSE(tasks.HasRunningWork());
  EXPECT_FALSE(device->IsDevMonitorPaused());

  // Yes pauses the monitor and hands the task over; the screen starts nothing itself.
  QPointer<AlertViewController> sheet;
  click(screen->startButton());
  sheet = screen->alertSheet();
  ASSERT_TRUE(sheet);
  std::optional<vc::Notification> handOver;
  // The observer is in place before Yes is clicked, so the hand-over cannot be missed. The
  // notification is copied out because its contents are examined after the callback has returned.
  vc::ObserverToken watch = center.addObserver(NotificationName::cloneDiskVCSendParamToCloningVC,
                                               [&](const vc::Notification& n) { handOver = n; });
  click(sheet->sureButton());
  // Checked without running the event loop: the monitor is paused within the click itself, while
  // the hand-over may arrive later and is waited for.
  EXPECT_TRUE(device->IsDevMonitorPaused());
  ASSERT_TRUE(waitFor([&] { return handOver.has_value(); }));
  EXPECT_FALSE(tasks.HasRunningWork());
  // The id handed over is the one made when the source was picked, so the receiver continues the
  // same task.
  EXPECT_EQ(*handOver->get<uint64_t>(UserInfoKey::taskIdKey), task);
  EXPECT_EQ(handOver->get<UIDiskEntry>(UserInfoKey::targetDiskEntryKey)->diskIdentifier, "disk2");
  EXPECT_FALSE(*handOver->get<bool>(UserInfoKey::sectorBySectorKey));
  const auto after = takePosts();
  const auto jump = std::find(after.begin(), after.end(), NotificationName::diskCloneJumpVC);
  ASSERT_NE(jump, after.end());
  // The jump must come directly before the parameters, with no other notification between them.
  EXPECT_EQ(*(jump + 1), NotificationName::cloneDiskVCSendParamToCloningVC);
}

TEST_F(CloneSetUp, RefusedPicksShowTheTaskModulesReasonUnderTheirCard) {
  // An empty destination means that only the source is picked. sourceRefused selects the side on
  // which the warning is expected: left for the source, right for the destination.
  struct Case {
    const char* what;
    std::string source, destination;
    const char* reason;
    bool sourceRefused;
  };
  const std::vector<Case> cases = {
      {"a target smaller than the source", "disk2", "disk3", "Not enough space on the target disk", false},
      {"the running system's disk as a disk-clone target", "disk3", "disk0",
       "The target disk cannot be a currently working system disk", false},
      {"the source again as target", "disk2", "disk2", "Task clash", false},
      {"a source another task holds", "disk2", "", "Task clash", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Task 777 plays the other task that holds disk2. Only the last case adds it, and nothing
    // removes it afterwards, so the checks after the loop still find disk2 taken.
    if (!c.sourceRefused) tasks.RemoveTaskDisk(777);
    else tasks.AddTaskDisk(777, "disk2");
    pick(ClickSource::cloneDiskSouece, c.source);
    if (!c.destination.empty()) pick(ClickSource::cloneDiskDestination, c.destination);
    DiskNotEnoughView* warning = c.sourceRefused ? screen->leftDiskNotEnoughView() : screen->rightDiskNotEnoughView();
    EXPECT_FALSE(warning->isHidden());
    EXPECT_EQ(warning->titleTextView()->string(), c.reason);
    // The same reason must appear in the visible warning and in the stored error text, and a
    // refused pick must leave Start disabled and Cancel hidden.
    EXPECT_EQ(screen->errorInfo(), c.reason);
    EXPECT_FALSE(screen->startButton()->isEnabled());
    EXPECT_TRUE(screen->cancelButton()->isHidden());
    // Closing the source card empties both slots and frees the disks.
    click(screen->selectedSourceDiskView()->closeButton());
    EXPECT_TRUE(warning->isHidden());
    EXPECT_FALSE(screen->leftDiskEntry().has_value());
    EXPECT_FALSE(screen->rightDiskEntry().has_value());
    EXPECT_EQ(defaults.get(DefaultsKeys::cloneModuleTaskId), 0u);
    // Skipped for the refused source, because disk2 is then still held by task 777 and is rightly
    // busy.
    if (!c.sourceRefused) EXPECT_FALSE(tasks.DiskIsBusy(c.source));
  }
  // After a refused source the destination stays locked.
  pick(ClickSource::cloneDiskSouece, "disk2");
  // The lock is an overlay: while the destination is locked, its parent is the destination tile
  // and it takes the clicks meant for the tile.
  EXPECT_EQ(screen->preventClickView()->parentWidget(), destinationTile());
  clickTile(destinationTile());
  EXPECT_EQ(screen->selectDiskSheet(), nullptr);
}

TEST_F(CloneSetUp, TheRunningSystemMakesASystemCloneWithoutModeButtons) {
  pick(ClickSource::cloneDiskSouece, "disk0");
  EXPECT_EQ(screen->cloneDiskType(), CloneDiskType::os);
  EXPECT_EQ(screen->taskType(), 0u);
  EXPECT_EQ(screen->sourceParamtype(), 5);
  EXPECT_TRUE(screen->sourcesEnable());
  EXPECT_TRUE(screen->smartModeButton()->isHidden());
  EXPECT_TRUE(screen->sectorBySectorButton()->isHidden());
  // The tip shows only when the system disk has more than two volumes. With three, 3 <= 2 is
  // false, so it must be visible; with two it must be hidden.
  EXPECT_EQ(screen->osCloneTipsView()->isHidden(), disk("disk0").pArrVolume.size() <= 2);

  // The copy mode chosen for a disk clone travels with a later system clone.
  click(screen->selectedSourceDiskView()->closeButton());
  EXPECT_FALSE(screen->smartModeButton()->isHidden());
  click(screen->sectorBySectorButton());
  EXPECT_TRUE(screen->isSectorBySector());
  pick(ClickSource::cloneDiskSouece, "disk0");
  // The flag survives although picking the system disk hides both mode buttons, so hidden buttons
  // do not mean the default mode.
  EXPECT_TRUE(screen->isSectorBySector());
}

TEST_F(CloneSetUp, ClosingTheDestinationCardReleasesOnlyItsDiskAndItCanBePickedAgain) {
  pick(ClickSource::cloneDiskSouece, "disk3");
  // Kept to compare with the id after the source is picked again.
  const uint64_t first = screen->taskId();
  pick(ClickSource::cloneDiskDestination, "disk2");
  ASSERT_TRUE(screen->destinationEnable());
  click(screen->selectedDestinationDiskView()->closeButton());
  EXPECT_FALSE(tasks.DiskIsBusy("disk2"));
  // The source's reservation must outlive the removal of the destination, since the task itself
  // goes on.
  EXPECT_TRUE(tasks.DiskIsBusy("disk3"));
  EXPECT_FALSE(screen->startButton()->isEnabled());
  pick(ClickSource::cloneDiskDestination, "disk2");
  EXPECT_TRUE(screen->destinationEnable());
  // A click on a card is the card's: it opens no picker.
  clickAt(screen, screen->selectedSourceDiskView()->mapTo(screen, QPoint(30, 200)));
  EXPECT_EQ(screen->selectDiskSheet(), nullptr);
  // A second source pick makes a new task.
  pick(ClickSource::cloneDiskSouece, "disk3");
  EXPECT_NE(screen->taskId(), first);
  EXPECT_EQ(defaults.get(DefaultsKeys::cloneModuleTaskId), screen->taskId());
  // Cancel clears both slots.
  pick(ClickSource::cloneDiskDestination, "disk2");
  // Cancel is hidden at first and shown once both slots hold an accepted disk, so the destination
  // is picked before this click.
  click(screen->cancelButton());
  EXPECT_FALSE(screen->leftDiskEntry().has_value());
  EXPECT_FALSE(tasks.DiskIsBusy("disk3"));
  EXPECT_EQ(screen->preventClickView()->parentWidget(), destinationTile());
}

TEST_F(CloneSetUp, AVanishedSourceClearsBothPicksAndAVanishedDestinationOnlyItself) {
  pick(ClickSource::cloneDiskSouece, "disk3");
  pick(ClickSource::cloneDiskDestination, "disk2");
  // Returns a filtered copy in the same order and leaves the fetcher's own list untouched.
  auto without = [this](const std::string& id) {
    std::vector<UIDiskEntry> list;
    for (const UIDiskEntry& d : fetcher->getLatestDiskEntry())
      if (d.diskIdentifier != id) list.push_back(d);
    return list;
  };
  // Saved before the first removal, because each update replaces the fetcher's list. The full list
  // has to be back before disk2 is picked again, as pick() looks the disk up there and would fail
  // with "no disk2".
  const std::vector<UIDiskEntry> all = fetcher->getLatestDiskEntry();
  fetcher->updateSidebarData(without("disk2"));  // posts "diskChanged"
  ASSERT_TRUE(waitFor([&] { return !screen->rightDiskEntry(); }));
  EXPECT_TRUE(screen->leftDiskEntry().has_value());
  fetcher->updateSidebarData(all);
  pick(ClickSource::cloneDiskDestination, "disk2");
  fetcher->updateSidebarData(without("disk3"));
  ASSERT_TRUE(waitFor([&] { return !screen->leftDiskEntry(); }));
  // Read without another wait: both slots must be cleared together when the source vanishes.
  EXPECT_FALSE(screen->rightDiskEntry().has_value());
}

TEST_F(CloneSetUp, AWarningGrowsWithItsTextAndMovesTheButtonsDown) {
  // An empty text gives the one-line height of 18, the baseline from which the rest of the test
  // measures.
  screen->setRightDiskNotEnoughViewContent(QString());
  EXPECT_EQ(screen->rightDiskNotEnoughView()->height(), 18);
  EXPECT_EQ(screen->bottomButtonBgBottomConstraint(), 0);
  const int top = screen->startButton()->y();
  const QString longText = QString("Please try again after disabling the write capability of NTFS volume ") +
                           "[A volume with a rather long name] on disk, then pick the disk again";
  screen->setRightDiskNotEnoughViewContent(longText);
  const int h = screen->rightDiskNotEnoughView()->height();
  EXPECT_GT(h, 18);
  // The constraint is the negative of the extra height. A warning 36 high gives 18 - 36 = -18, and
  // the buttons move down by 18.
  EXPECT_EQ(screen->bottomButtonBgBottomConstraint(), 18 - h);
  EXPECT_EQ(screen->startButton()->y(), top + (h - 18));
  // The constraint follows the warning set last.
  screen->setLeftDiskNotEnoughViewContent("One line");
  EXPECT_EQ(screen->bottomButtonBgBottomConstraint(), 0);
  // The right warning still holds its long text, yet the buttons return to their first position.
  EXPECT_EQ(screen->startButton()->y(), top);
}

TEST_F(CloneSetUp, ALanguageChangeRetitlesTheScreenAndTheVisibleDestinationWarning) {
  pick(ClickSource::cloneDiskSouece, "disk2");
  pick(ClickSource::cloneDiskDestination, "disk3");
  // The language is stored before the post, because the notification carries no language code
  // itself.
  defaults.set(DefaultsKeys::currentLanguageCode, QStringLiteral("de"));
  center.post(NotificationName::languageChanged);
  ASSERT_TRUE(waitFor([&] { return screen->titleLabel()->text() != "Clone"; }));
  EXPECT_EQ(screen->rightDiskNotEnoughView()->titleTextView()->string(), "Nicht genügend Speicherplatz auf dem Ziellaufwerk")
      << "shown again in the new language";
  const QString smart = screen->smartModeButton()->text();
  EXPECT_EQ(smart, "Intelligenter Modus (schnell)");
  const double wider = std::max(TextHelper::widthOfString(smart, sfProFont(13)),
                                TextHelper::widthOfString(screen->sectorBySectorButton()->text(), sfProFont(13)));
  // The wider of the two labels sets the width, plus 25, with the fraction cut off: a text of
  // 170.6 gives 195.6 and so 195.
  EXPECT_EQ(screen->sectorBySectorBgView()->width(), int(wider + 25));
}

// ---- the picker on its own ------------------------------------------------------------

class ClonePicker : public CloneFixture {};

TEST_F(ClonePicker, EachSlotOffersItsDisksWithoutTheOtherSlotsDisk) {
  // An empty other means the other slot has no disk. The expected lists are in display order, with
  // the external disks before the internal one.
  struct Case {
    ClickSource slot;
    std::optional<std::string> other;
    std::vector<std::string> offered;
  };
  const std::vector<Case> cases = {
      {ClickSource::cloneDiskSouece, std::nullopt, {"disk2", "disk3", "disk0"}},
      {ClickSource::cloneDiskSouece, "disk2", {"disk3", "disk0"}},
      {ClickSource::cloneDiskDestination, std::nullopt, {"disk2", "disk3"}},
      {ClickSource::cloneDiskDestination, "disk3", {"disk2"}},
  };
  for (const Case& c : cases) {
    std::optional<UIDiskEntry> other;
    if (c.other) {
      other = disk(*c.other);
      other->diskName = "renamed in a newer scan";  // recognised by its identifier alone
    }
    SelectDiskViewController picker(c.slot, other, env());
    EXPECT_EQ(ids(picker.diskEntries()), c.offered);
    EXPECT_EQ(picker.rows().size(), c.offered.size());
    EXPECT_FALSE(picker.isNoUsbDeviceTipsViewAdded());
  }
}

TEST_F(ClonePicker, WithoutAnExternalDiskTheDestinationShowsTheEmptyPanel) {
  std::vector<UIDiskEntry> internal;
  for (const UIDiskEntry& d : fetcher->getLatestDiskEntry())
    if (!d.isExternal) internal.push_back(d);
  const std::vector<UIDiskEntry> all = fetcher->getLatestDiskEntry();
  fetcher->getSidebarAllDiskData(internal);
  SelectDiskViewController picker(ClickSource::cloneDiskDestination, disk("disk0"), env());
  // No presenter sizes the picker here, so it gets its preferred size by hand before the position
  // of the panel is checked.
  picker.resize(picker.preferredContentSize());
  EXPECT_TRUE(picker.rows().empty());
  EXPECT_TRUE(picker.sectionHeaderLabel()->isHidden());
  ASSERT_TRUE(picker.isNoUsbDeviceTipsViewAdded());
  EXPECT_EQ(picker.noAvaialbleDiskView()->tipsLabel()->text(), "USB device not found");
  const QRect panel = picker.noAvaialbleDiskView()->geometry();
  EXPECT_EQ(panel.size(), QSize(450, 170));
  // QRect::center() rounds down for an even size. In a picker 800 wide the panel spans 175 to 624,
  // so center() gives 399, and adding 1 gives the true middle, 400. Vertically the panel sits 10
  // below the middle.
  EXPECT_EQ(panel.center().x() + 1, picker.width() / 2);
  EXPECT_EQ(panel.center().y() + 1, picker.height() / 2 + 10);

  // A disk attached while the source is chosen joins the list.
  fetcher->updateSidebarData(all);
  // The refresh comes through a notification, so it is waited for. disk2 and disk3 join the list;
  // disk0 stays out.
  ASSERT_TRUE(waitFor([&] { return picker.rows().size() == 2; }));
  EXPECT_FALSE(picker.isNoUsbDeviceTipsViewAdded());
  EXPECT_TRUE(picker.noAvaialbleDiskView()->isHidden());
  // With the other slot empty the list stays as it was opened.
  fetcher->getSidebarAllDiskData(internal);
  SelectDiskViewController lonely(ClickSource::cloneDiskDestination, std::nullopt, env());
  fetcher->updateSidebarData(all);
  // Gives a refresh the chance to happen, so that the empty list below shows that none did.
  QApplication::processEvents();
  EXPECT_TRUE(lonely.rows().empty());
}

TEST_F(ClonePicker, ARowOrItsSelectButtonPostsOnePickThenCloseAndTheCloseControlOnlyClose) {
  // The two gestures a person picks with: a click on the row's name, or on
  // Select (shown while the pointer is over the row).
  const std::vector<std::pair<const char*, std::function<void(SelectDiskTableRowView*)>>> gestures{
      {"row", [](SelectDiskTableRowView* row) { clickAt(row->window(), row->mapTo(row->window(), QPoint(120, 30))); }},
      {"button", [](SelectDiskTableRowView* row) { click(row->selectDiskButton()); }},
  };
  for (const auto& [name, gesture] : gestures) {
    SCOPED_TRACE(name);
    SelectDiskViewController picker(ClickSource::cloneDiskSouece, std::nullopt, env());
    picker.show();
    std::optional<vc::Notification> picked;
    vc::ObserverToken watch =
        center.addObserver(NotificationName::selectedDisk, [&](const vc::Notification& n) { picked = n; });
    takePosts();
    // The source list is disk2, disk3, disk0, so the second row is disk3.
    gesture(picker.rows()[1]);
    // The whole vector is compared: exactly one pick, then the close, and nothing else. The posts
    // were drained just before the gesture.
    EXPECT_EQ(takePosts(), (std::vector<std::string>{NotificationName::selectedDisk, NotificationName::closeSelectDiskVC}));
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->get<UIDiskEntry>(UserInfoKey::diskEntryKey)->diskIdentifier, "disk3");
    EXPECT_EQ(*picked->get<ClickSource>(UserInfoKey::clickSourceKey), ClickSource::cloneDiskSouece);
  }
  // A press that leaves the row before its release picks nothing.
  SelectDiskViewController picker(ClickSource::cloneDiskSouece, std::nullopt, env());
  picker.show();
  takePosts();
  SelectDiskTableRowView* row = picker.rows()[1];
  QTest::mousePress(row, Qt::LeftButton, {}, QPoint(120, 30));
  // The release goes to the same row, but at a point below its lower edge, so the row has to check
  // the position itself before it counts the gesture as a click.
  QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(120, row->height() + 30));
  EXPECT_TRUE(takePosts().empty());
  picker.systemCloseButton()->onClick();
  EXPECT_EQ(takePosts(), std::vector<std::string>{NotificationName::closeSelectDiskVC});
}

}  // namespace
