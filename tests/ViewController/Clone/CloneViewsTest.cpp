// The small views of the clone screens, driven with the mouse: the tiles
// and their click lock, the card of a chosen disk, the picker's row and the
// dismissible note; and the result steps' edge cases.
#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "Shared/UserInfoKeys.h"
#include "Kit/Layer.h"
#include "Kit/ManualScheduler.h"
#include "Kit/Simulate.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "View/CustomProgressView.h"
#include "View/HighLightButton.h"
#include "View/HoverButton.h"
#include "View/StaticTextViews.h"
#include "ViewController/Main/Bottom/Clone/Child/VC/CloneDiskFailedViewController.h"
#include "ViewController/Main/Bottom/Clone/Child/VC/CloningDiskViewController.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneHintViews.h"
#include "ViewController/Main/Bottom/Clone/Child/View/HoverClickView.h"
#include "ViewController/Main/Bottom/Clone/Child/View/SelectDiskHoverView.h"
#include "ViewController/Main/Bottom/Clone/Child/View/SelectedDiskView.h"
#include "ViewController/Main/Bottom/Clone/SelectDisk/View/SelectDiskTableRowView.h"

namespace {

namespace Sim = vc::kit::Simulate;

// A layer without a background colour yields an invalid QColor, so a comparison with a named
// colour fails instead of reading an empty optional.
QColor background(QWidget* w) { return vc::kit::Layer::of(w).backgroundColor().value_or(QColor()); }

// The three colours differ, so the background alone tells which state the tile is in after each
// step.
TEST(CloneViews, ATileFollowsThePointerAndReportsOneClickPerSingleClick) {
  HoverClickView tile;
  tile.resize(200, 120);
  tile.setNormalBackgroundColor(QColor("#F0F6F7"));
  tile.setHoverBackgroundColor(QColor("#E9F1F2"));
  tile.setPressBackgroundColor(QColor("#DDE8EA"));
  int clicks = 0;
  tile.onClick = [&] { ++clicks; };
  Sim::enter(&tile);
  EXPECT_EQ(background(&tile), QColor("#E9F1F2"));
  Sim::press(&tile, {10, 10});
  EXPECT_EQ(background(&tile), QColor("#DDE8EA"));
  Sim::release(&tile, {10, 10});
  EXPECT_EQ(background(&tile), QColor("#F0F6F7"));
  EXPECT_EQ(clicks, 1);
  // The count stood at 1 from the single click, so 2 here means the pair of clicks added one
  // report, not two.
  Sim::clicks(&tile, 2, {10, 10});
  EXPECT_EQ(clicks, 2) << "a double click reports once, on its first release";
  // After a double click the tile is still in its press state; the pointer leaving is what brings
  // the normal colour back.
  EXPECT_EQ(tile.currentState(), HoverClickViewState::press);
  Sim::leave(&tile);
  EXPECT_EQ(background(&tile), QColor("#F0F6F7"));
  // The 200 by 120 tile is inset by half a pixel on each side, giving 199 by 119 from (0.5, 0.5).
  // A one-pixel line centred on that rectangle then covers whole pixels and stays inside the tile.
  EXPECT_EQ(tile.borderRect(), QRectF(0.5, 0.5, 199, 119));
}

// The lock runs on the manual scheduler, so no real time matters: it stays closed until the test
// advances the clock, however slowly the test runs.
TEST(CloneViews, ATilesButtonReportsItsSlotAndLocksItselfForHalfASecond) {
  vc::kit::ManualScheduler time;
  SelectDiskHoverView panel;
  panel.setScheduler(&time);
  std::vector<SelectDiskType> seen;
  panel.onClicked = [&](SelectDiskType t) { seen.push_back(t); };
  Sim::click(panel.leftButton());
  // This click falls into the lock and is lost. The right button has a lock of its own, so the
  // next click still gets through and the list reads source, destination.
  Sim::click(panel.leftButton());
  Sim::click(panel.rightButton());
  EXPECT_EQ(seen, (std::vector<SelectDiskType>{SelectDiskType::source, SelectDiskType::destination}));
  EXPECT_EQ(panel.leftView()->currentState(), HoverClickViewState::press);
  // 499 ms leaves the button locked and one more makes 500, which pins the exact end of the lock
  // rather than a rough delay.
  time.advance(vc::kit::Ms(499));
  EXPECT_FALSE(panel.leftButton()->isEnabled());
  time.advance(vc::kit::Ms(1));
  EXPECT_TRUE(panel.leftButton()->isEnabled());
  Sim::click(panel.leftButton());
  // The last entry alone could be a stale one; together with the size of 3 it shows that the
  // unlocked button reported anew.
  EXPECT_EQ(seen.back(), SelectDiskType::source);
  EXPECT_EQ(seen.size(), 3u);
}

// One recorder serves both delegate interfaces. The card passes itself, so its address is kept for
// an identity check; the note passes nothing, so its calls are counted.
class Delegate : public SelectedDiskViewDelegate, public SectorBySectorTipsViewDelegate {
 public:
  void closeButtonClicked(SelectedDiskView* view) override { closed.push_back(view); }
  void closeSectorBySectorTipsView() override { ++notes; }
  // The pointers are borrowed for comparison and not owned; the card lives on the test's stack.
  std::vector<SelectedDiskView*> closed;
  int notes = 0;
};

TEST(CloneViews, TheCardShowsIconNameAndCapacityAndOnlyItsCloseButtonReports) {
  struct Case {
    // The sizes need 64 bits: 500,000,000,000 does not fit a 32-bit integer.
    int64_t size, used;
    const char* capacity;
  };
  // Units are decimal: 500,000,000,000 bytes are 500 GB and 1,500 are 1.5 KB. A used size of 0
  // drops the second part with its comma instead of showing "0 B used".
  for (const Case& c : {Case{500'000'000'000, 120'000'000'000, "500 GB, 120 GB used"},
                        Case{500'000'000'000, 0, "500 GB"}, Case{250'000'000'000, 1500, "250 GB, 1.5 KB used"}}) {
    EXPECT_EQ(SelectedDiskView::capacityText(c.size, c.used, "used"), c.capacity);
  }
  EXPECT_STREQ(SelectedDiskView::iconName(true), "icon_external_disk");
  EXPECT_STREQ(SelectedDiskView::iconName(false), "icon_Internal_disk");

  SelectedDiskView card;
  card.resize(SelectedDiskView::kWidth, SelectedDiskView::kHeight);
  UIDiskEntry d;
  // Two hundred wide letters cannot fit the card, which forces the name to be cut.
  d.diskName = std::string(200, 'W');
  d.diskSize = 500'000'000'000;
  d.usedSize = 120'000'000'000;
  card.diskEntry(d);
  EXPECT_EQ(card.diskCapacityLabel()->text(), "500 GB, 120 GB used");
  EXPECT_EQ(card.diskCapacityLabel()->toolTip(), "500 GB, 120 GB used");
  // The shortened name must stay within 40 pixels of height and end in an ellipsis, while the
  // tooltip keeps the full 200 letters.
  EXPECT_LE(card.diskNameTextViewHeightConstraint(), 40);
  EXPECT_TRUE(card.diskNameTextView()->string().endsWith(QStringLiteral("…")));
  EXPECT_EQ(card.diskNameTextView()->toolTip(), QString(200, 'W'));
  card.diskEntry(std::nullopt);
  EXPECT_EQ(card.diskCapacityLabel()->text(), "500 GB, 120 GB used") << "no record changes nothing";

  Delegate delegate;
  // The first click lands on the card's body and the second on its button. Without a delegate both
  // must pass without effect.
  Sim::click(&card, {20, 200});
  Sim::click(card.closeButton());
  EXPECT_TRUE(delegate.closed.empty()) << "no delegate yet";
  card.setDelegate(&delegate);
  Sim::click(&card, {20, 200});
  Sim::click(card.closeButton());
  // The same two clicks with a delegate give exactly one entry, so the body click reported nothing
  // and the button reported this card.
  EXPECT_EQ(delegate.closed, std::vector<SelectedDiskView*>{&card});

  SectorBySectorTipsView note;
  // Clicked before a delegate is set, this one is not counted, which is why the total below is 1
  // after two clicks.
  Sim::click(note.closeButton());
  note.setDelegate(&delegate);
  Sim::click(note.closeButton());
  EXPECT_EQ(delegate.notes, 1);
}

TEST(CloneViews, APickerRowDescribesItsDiskAndShowsSelectUnderThePointer) {
  struct Case {
    bool external;
    // A missing scheme and an empty one are separate inputs, hence the optional.
    std::optional<std::string> scheme;
    const char* description;
  };
  // The internal rows, with an empty scheme and with a single space, show no brackets. The
  // external row with two spaces keeps them as "(  )", so a scheme of blanks is not simply trimmed
  // away; with no scheme at all the brackets go.
  for (const Case& c : {Case{true, "GUID_partition_scheme", "USB External Disk (GUID_partition_scheme)"},
                        Case{false, "", "Internal Physical Disk"}, Case{false, " ", "Internal Physical Disk"},
                        Case{true, "  ", "USB External Disk (  )"}, Case{true, std::nullopt, "USB External Disk"}}) {
    EXPECT_EQ(SelectDiskTableRowView::descriptionText(c.external, c.scheme), c.description);
  }
  // The unit changes at 1000 and is chosen before rounding: 999,999 bytes are 999.999 KB, which
  // rounds to "1000 KB" and does not move up to 1 MB. 1,234,567 bytes are cut to two decimals,
  // 1.23 MB.
  for (auto [bytes, text] : {std::pair{0, "0 B"}, std::pair{999, "999 B"}, std::pair{1000, "1 KB"},
                             std::pair{999999, "1000 KB"}, std::pair{1234567, "1.23 MB"}}) {
    EXPECT_EQ(SelectDiskTableRowView::sizeText(bytes), text);
  }
  SelectDiskTableRowView row;
  UIDiskEntry d;
  d.diskName = "Backup";
  d.diskSize = 2'000'000;
  row.diskModel(d);
  EXPECT_EQ(row.topLabel()->text(), "2 MB");
  // The select button is enabled even before the pointer arrives; what changes with the pointer is
  // that the size label gives way and then returns.
  EXPECT_TRUE(row.selectDiskButton()->isEnabled());
  EXPECT_FALSE(row.topLabel()->isHidden());
  Sim::enter(&row);
  EXPECT_TRUE(row.topLabel()->isHidden());
  Sim::leave(&row);
  EXPECT_FALSE(row.topLabel()->isHidden());
}

// The steps get their own centre, defaults and task module, so that posts and stored flags of one
// test do not reach another.
class CloneResultSteps : public ::testing::Test {
 protected:
  // The environment holds plain pointers to the fixture's members. A controller built from it must
  // go before the fixture does, which holds for the locals in the tests below.
  CloneScreenEnvironment env() {
    CloneScreenEnvironment e;
    e.center = &center;
    e.defaults = &defaults;
    e.taskModule = &tasks;
    return e;
  }
  // The store has to be declared before the defaults, which are built on it; members are
  // constructed in this order.
  vc::UserDefaults store{nullptr};
  Defaults defaults{store};
  vc::NotificationCenter center;
  TaskModule tasks;
};

TEST_F(CloneResultSteps, TheFailureStepNamesTheReasonForEachKindAndClearsTheTaskState) {
  CloneDiskFailedViewController failed(env());
  // No container shows the step here, so the test makes the appear and disappear calls itself,
  // with the notifications in between.
  failed.viewWillAppear();
  struct Case {
    // An empty code or type leaves its key out of the notification, which is how the incomplete
    // reports at the end of the table arise.
    std::optional<int64_t> code;
    std::optional<CloneDiskType> type;
    const char* icon;
    const char* reason;
    const char* detail = nullptr;  // what the failure names
  };
  // With code and type present, the type picks the icon and the code the sentence: a disk gets the
  // external icon, a system clone the internal one, and a code without a text reads "Unknown". If
  // either is missing, the icon is the internal one and the message is empty. The detail is set
  // into the sentence, in square brackets for a path and in round ones for the write error.
  const std::vector<Case> cases = {
      {-0x100000F, CloneDiskType::disk, "icon_external_failed",
       "Asr copy error, You can select sector by sector to clone again"},
      {-0x1000012, CloneDiskType::disk, "icon_external_failed",
       "The folder [/EFI/Schriften für Ü] of the EFI partition is longer than FAT allows (65,536 entries). Make it anew "
       "with fewer files, or select sector by sector to clone again",
       "/EFI/Schriften für Ü"},
      {-0x1000013, CloneDiskType::disk, "icon_external_failed",
       "The volume of the EFI partition claims more sectors than its partition holds. Repair the EFI volume with "
       "chkdsk or fsck, or select sector by sector to clone again"},
      {-0x1000014, CloneDiskType::disk, "icon_external_failed",
       "The EFI partition is damaged: the cluster chain of [/EFI/BOOT/BOOTX64.EFI] is broken. Repair the EFI volume "
       "with chkdsk or fsck, or select sector by sector to clone again",
       "/EFI/BOOT/BOOTX64.EFI"},
      {-0x1000015, CloneDiskType::disk, "icon_external_failed",
       "The EFI partition holds no FAT16 or FAT32 volume that can be copied file by file. Select sector by sector to "
       "clone again"},
      {-0x1000016, CloneDiskType::disk, "icon_external_failed",
       "The files of the EFI partition need more room than the target's EFI partition offers. Remove files from the "
       "EFI partition, or select sector by sector to clone again"},
      {-0x100000A, CloneDiskType::disk, "icon_external_failed",
       "Data write error (the disk did not take a write: Input/output error)",
       "the disk did not take a write: Input/output error"},
      {-0x104000B, CloneDiskType::os, "icon_Internal_failed", "User canceled"},
      {-0x1FFFFFF, CloneDiskType::disk, "icon_external_failed", "Unknown"},
      {-0x100000F, std::nullopt, "icon_Internal_failed", ""},
      {std::nullopt, CloneDiskType::disk, "icon_Internal_failed", ""},
  };
  // One controller takes all the rows in turn, so each report must replace the icon and text left
  // by the one before.
  for (const Case& c : cases) {
    // The task state is set anew for every row; otherwise the first report would clear it and the
    // checks of the later rows would prove nothing. Incomplete reports must clear it too.
    defaults.set(DefaultsKeys::isTasking, true);
    defaults.set(DefaultsKeys::taskingName, QStringLiteral("Disk Clone"));
    vc::UserInfo info;
    if (c.code) info[UserInfoKey::cloneDiskFailedReasonKey] = *c.code;
    if (c.type) info[UserInfoKey::cloneDiskTypeKey] = *c.type;
    // The details hold non-ASCII letters such as those in "Schriften für Ü", so they are decoded
    // as UTF-8.
    if (c.detail) info[UserInfoKey::cloneDiskFailedDetailKey] = QString::fromUtf8(c.detail);
    center.post(NotificationName::diskCloneFailed, info);
    EXPECT_EQ(failed.iconName(), c.icon);
    EXPECT_EQ(failed.messageLabel()->text(), c.reason);
    EXPECT_FALSE(defaults.get(DefaultsKeys::isTasking));
    EXPECT_EQ(defaults.get(DefaultsKeys::taskingName), "");
  }
  // A language change retitles the step, not the reason.
  defaults.set(DefaultsKeys::currentLanguageCode, QStringLiteral("de"));
  // The language is stored before the post because the notification carries no language itself.
  center.post(NotificationName::languageChanged);
  // Lets queued work run before the title is read.
  QApplication::processEvents();
  EXPECT_EQ(failed.titleLabel()->text(), "Beim Klonen ist ein Fehler aufgetreten");
  // A sentence that names the folder names it in every language.
  center.post(NotificationName::diskCloneFailed, {{UserInfoKey::cloneDiskFailedReasonKey, int64_t(-0x1000012)},
                                                  {UserInfoKey::cloneDiskTypeKey, CloneDiskType::disk},
                                                  {UserInfoKey::cloneDiskFailedDetailKey, QStringLiteral("/EFI/BOOT")}});
  // Comparing the start is enough: it covers the language and the place where the folder is filled
  // in.
  EXPECT_TRUE(failed.messageLabel()->text().startsWith("Der Ordner [/EFI/BOOT] der EFI-Partition"))
      << failed.messageLabel()->text().toStdString();
  center.post(NotificationName::diskCloneFailed,
              {{UserInfoKey::cloneDiskFailedReasonKey, int64_t(-0x1000014)},
               {UserInfoKey::cloneDiskTypeKey, CloneDiskType::disk},
               {UserInfoKey::cloneDiskFailedDetailKey, QStringLiteral("/EFI/BOOT/BOOTX64.EFI")}});
  EXPECT_TRUE(failed.messageLabel()->text().startsWith(
      "Die EFI-Partition ist beschädigt: Die Cluster-Kette von [/EFI/BOOT/BOOTX64.EFI] ist unterbrochen."))
      << failed.messageLabel()->text().toStdString();
  failed.viewWillDisappear();
}

TEST_F(CloneResultSteps, TheProgressStepShowsEachReportAndIgnoresAnIncompleteHandOver) {
  CloningDiskViewController cloning(env());
  cloning.viewWillAppear();
  EXPECT_EQ(cloning.messageLabel()->text(), "Preparing to clone the disk...");
  // The hand-over has a type and a task id but neither disk. Id 5 must not be taken over, and no
  // task may be marked as running.
  center.post(NotificationName::cloneDiskVCSendParamToCloningVC,
              {{UserInfoKey::cloneDiskTypeKey, CloneDiskType::disk}, {UserInfoKey::taskIdKey, uint64_t(5)}});
  EXPECT_EQ(cloning.taskId(), 0u) << "no disks: ignored";
  EXPECT_FALSE(defaults.get(DefaultsKeys::isTasking));

  // The label shows the whole percentage while the bar takes a fraction, so 42 becomes "42%" and
  // 0.42.
  cloning.showProgress(42, 2, CloneDiskType::disk);
  EXPECT_EQ(cloning.precentLabel()->text(), "42%");
  EXPECT_DOUBLE_EQ(cloning.progressView()->progress(), 0.42);
  // The text for code 2 is kept as it is and compared later, so the test does not depend on its
  // wording.
  const QString step = cloning.messageLabel()->text();
  cloning.showProgress(50, 0, CloneDiskType::disk);
  EXPECT_EQ(cloning.messageLabel()->text(), step) << "code 0 keeps the step text";
  // An unlisted code does replace the text, unlike code 0, which leaves the last step standing.
  cloning.showProgress(60, 0x7777, CloneDiskType::disk);
  EXPECT_EQ(cloning.messageLabel()->text(), "Unknown");
  UIDiskEntry unnamed;
  unnamed.diskSize = 1000;
  // With an empty name the separating space stays, so the text begins with a blank.
  EXPECT_EQ(CloningDiskViewController::diskText(unnamed), " (1 KB)");
  cloning.viewWillDisappear();
}

}  // namespace
