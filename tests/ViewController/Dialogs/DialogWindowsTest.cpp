// The dialog windows: their kinds (title-bar buttons, level, movability),
// kept windows shown again, per-opening windows released, and the format
// texts of the strings tables.
#include <QTest>

#include <gtest/gtest.h>

#include "Extension/WindowExtension.h"
#include "ViewController/Dialogs/DialogScenes.h"
#include "ViewController/Dialogs/FormatText.h"
#include "ViewController/Support/DialogTestSupport.h"

namespace {

using Kind = DialogWindowController::Kind;
using Level = DialogWindowController::Level;

// One row of the table below: a scene and the kind and level its window must have.
struct Expected {
  DialogScenes::Scene scene;
  Kind kind;
  Level level;
};

// Buttonless windows all float above the others. Closable ones sit at the normal level, except the
// two setting guides, which float so that they stay in view beside another window.
const Expected kDialogs[] = {
    {DialogScenes::kAbout, Kind::closable, Level::normal},
    {DialogScenes::kSetting, Kind::closable, Level::normal},
    {DialogScenes::kSettingGuide1, Kind::closable, Level::floating},
    {DialogScenes::kSettingGuide2, Kind::closable, Level::floating},
    {DialogScenes::kUpdate, Kind::buttonless, Level::floating},
    {DialogScenes::kUpdateSuccess, Kind::buttonless, Level::floating},
    {DialogScenes::kUpdateFaild, Kind::buttonless, Level::floating},
    {DialogScenes::kShutDown, Kind::buttonless, Level::floating},
    {DialogScenes::kEnsureClose, Kind::buttonless, Level::floating},
    {DialogScenes::kExtensionConflict, Kind::buttonless, Level::floating},
    {DialogScenes::kFeedback, Kind::closable, Level::normal},
};

}  // namespace

TEST(DialogWindows, EachSceneHasItsKindLevelAndButtons) {
  for (const Expected& e : kDialogs) {
    std::unique_ptr<DialogWindowController> window(DialogScenes::instantiate(e.scene));
    // A null window must end the test here, since the checks below dereference it.
    ASSERT_TRUE(window) << e.scene.identifier;
    EXPECT_EQ(window->kind(), e.kind) << e.scene.identifier;
    EXPECT_EQ(window->level(), e.level) << e.scene.identifier;
    const Qt::WindowFlags flags = window->windowFlags();
    // The comparison works both ways: a floating window must have the flag and a normal one must
    // lack it. The cast turns the masked flags into a plain bool for that.
    EXPECT_EQ(bool(flags & Qt::WindowStaysOnTopHint), e.level == Level::floating) << e.scene.identifier;
    EXPECT_EQ(bool(flags & Qt::WindowCloseButtonHint), e.kind == Kind::closable) << e.scene.identifier;
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint) << e.scene.identifier;
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint) << e.scene.identifier;
    EXPECT_TRUE(isMovableByBackground(window.get())) << e.scene.identifier;
    // The window takes exactly the size its content asks for, with nothing added around it.
    EXPECT_EQ(window->size(), window->contentViewController()->preferredContentSize()) << e.scene.identifier;
  }
}

TEST(DialogWindows, AKeptWindowIsShownAgainAndAPerOpeningOneGoesWhenClosed) {
  std::unique_ptr<DialogWindowController> about(DialogScenes::instantiate(DialogScenes::kAbout));
  about->showAtCenter();
  // Moved away by (40, 30) first, so that showing it again has something to correct.
  about->move(about->pos() + QPoint(40, 30));
  about->showAtCenter();  // chosen again: the same window, centred again
  const QPoint centred = about->pos();
  about->close();  // the title bar's close button
  EXPECT_FALSE(about->isVisible());
  about->showAtCenter();
  EXPECT_TRUE(about->isVisible());
  EXPECT_EQ(about->pos(), centred);

  // A QPointer turns null when its window is deleted, which lets the test see the release without
  // touching a dead object.
  QPointer<ShutDownWindowController> countdown = ShutDownWindowController::openNew();
  ASSERT_TRUE(countdown);
  EXPECT_TRUE(countdown->isVisible());
  QPointer<ShutDownWindowController> second = ShutDownWindowController::openNew();
  EXPECT_NE(countdown.data(), second.data());  // two success screens, two countdowns
  countdown->contentViewController()->closeWindow();
  second->contentViewController()->closeWindow();
  // The deletion need not be finished when closeWindow returns, so both pointers are waited for.
  EXPECT_TRUE(dialogtest::waitFor([&] { return !countdown && !second; }));
}

// Arguments go in as ready text, even for %d, and %% gives one percent sign. A placeholder without
// an argument becomes empty, a surplus argument is dropped, and a lone % at the end stays.
TEST(FormatText, FillsPlaceholdersInOrderOrByPosition) {
  EXPECT_EQ(formatText("Version: %@ (build %@)", {"1.2", "34"}), "Version: 1.2 (build 34)");
  EXPECT_EQ(formatText("%2$@ before %1$@", {"a", "b"}), "b before a");
  EXPECT_EQ(formatText("(%d/500) 100%%", {"7"}), "(7/500) 100%");
  EXPECT_EQ(formatText("%@ and %@", {"only"}), "only and ");
  EXPECT_EQ(formatText("no placeholder", {"x"}), "no placeholder");
  EXPECT_EQ(formatText("ends in %", {}), "ends in %");
  EXPECT_TRUE(hasPlaceholder("Version %@"));
  EXPECT_FALSE(hasPlaceholder("Version"));
}
