// The extension conflict dialog: the list, the three ways out, and ending
// the listed programs only after the user chose to, by their exact program.
#include <QScrollArea>

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "Kit/Simulate.h"
#include "View/BorderButton.h"
#include "View/CanTruncatedTextField.h"
#include "View/HighLightButton.h"
#include "View/SystemCloseButton.h"
#include "ViewController/Dialogs/DialogScenes.h"
#include "ViewController/ExtensionConflict/VC/ConflictAppEnding.h"
#include "ViewController/ExtensionConflict/VC/ExtensionConflictViewController.h"
#include "ViewController/ExtensionConflict/View/ExtensionConflictTableRowView.h"
#include "ViewController/Support/DialogTestSupport.h"
#include "support/TempDir.h"

// The parent's environment, handed on to the programs that posix_spawn starts below.
extern char** environ;

namespace {

namespace Simulate = vc::kit::Simulate;

// Shows the dialog over a shared list and counts its callbacks. The callbacks capture this, so a
// Conflict must stay where it was built.
struct Conflict {
  std::shared_ptr<std::vector<ConflicAppInfo>> list = std::make_shared<std::vector<ConflicAppInfo>>();
  // The window is released when it closes, and the QPointer then turns null. The delete in the
  // destructor does nothing in that case and removes the window if it is still there.
  QPointer<ExtensionConflictWindowController> window{
      static_cast<ExtensionConflictWindowController*>(DialogScenes::instantiate(DialogScenes::kExtensionConflict))};
  // Declared after window because members are initialised in order of declaration. It is valid
  // only as long as the window exists.
  ExtensionConflictViewController* dialog = window->contentAs<ExtensionConflictViewController>();
  int disabled = 0, cancelled = 0;

  explicit Conflict(std::vector<ConflicAppInfo> records) {
    *list = std::move(records);
    window->setReleasedWhenClosed(true);
    dialog->setClashObjArr(list);
    dialog->disableButtonCallback = [this] { ++disabled; };
    dialog->cancelButtonCallback = [this] { ++cancelled; };
    window->showAtCenter();
  }
  ~Conflict() { delete window.data(); }
};

const std::vector<ConflicAppInfo> kTwo = {
    {"4121", "Preview", "/usr/bin/Preview"},
    {"4377", "A program with a very long name that cannot fit on one line of the card", "/opt/long/bin/long"}};

}  // namespace

TEST(ExtensionConflict, ListsEachProgramWithItsFileAndCutsLongNames) {
  Conflict c(kTwo);
  const auto rows = c.dialog->rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->height(), ExtensionConflictTableRowView::kRowHeight);
  EXPECT_EQ(rows[0]->extensionNameLabel()->text(), "Preview");
  EXPECT_EQ(rows[0]->extensionPathLabel()->toolTip(), "/usr/bin/Preview");
  EXPECT_TRUE(rows[1]->extensionNameLabel()->text().endsWith(QChar(0x2026)));
  // The tool tip still gives the whole name where the label had to cut it.
  EXPECT_EQ(rows[1]->extensionNameLabel()->toolTip(), QString::fromStdString(kTwo[1].AppName));
  EXPECT_EQ(c.dialog->clashObjArr(), c.list);  // shared, not copied
  Simulate::click(rows[1]);
  EXPECT_EQ(c.dialog->selectedRow(), 1);
}

// A click closes the window, so each way out gets a dialog of its own. The system close button
// counts as a cancel.
TEST(ExtensionConflict, EachWayOutRunsItsOwnCallbackOnceAndCloses) {
  {
    Conflict c(kTwo);
    Simulate::click(c.dialog->disableButton());
    EXPECT_EQ(c.disabled, 1);
    EXPECT_EQ(c.cancelled, 0);
    EXPECT_FALSE(c.window->isVisible());
  }
  {
    Conflict c(kTwo);
    Simulate::click(c.dialog->cancelButton());
    EXPECT_EQ(c.cancelled, 1);
    EXPECT_EQ(c.disabled, 0);
    EXPECT_FALSE(c.window->isVisible());
  }
  {
    Conflict c(kTwo);
    Simulate::click(c.dialog->systemCloseButton());
    EXPECT_EQ(c.cancelled, 1);
    EXPECT_EQ(c.disabled, 0);
    EXPECT_FALSE(c.window->isVisible());
  }
  {
    Conflict c(kTwo);
    // Closing must not depend on a callback being set.
    c.dialog->cancelButtonCallback = nullptr;
    Simulate::click(c.dialog->cancelButton());
    EXPECT_FALSE(c.window->isVisible());
  }
}

TEST(ExtensionConflict, DisablingEndsOnlyTheListedProgramsByTheirExactFile) {
  vctest::TempDir folder;
  pid_t pids[2];
  // Both processes run the same program, so only what their records say can make the difference
  // between them.
  for (pid_t& pid : pids) {
    char* argv[] = {const_cast<char*>("/bin/sleep"), const_cast<char*>("60"), nullptr};
    ASSERT_EQ(posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, argv, environ), 0);
  }
  ASSERT_TRUE(dialogtest::waitFor([&] { return vc::ProcessEnder::executableOf(pids[1]).value_or("").ends_with("sleep"); }));
  // The path as the system reports it, which can differ from /bin/sleep where that is a link. The
  // first record needs this exact path to match.
  const std::string sleep = *vc::ProcessEnder::executableOf(pids[1]);
  // The first is listed as the program it runs; the second's record names
  // another program (as a parsed listing could), and a record is malformed.
  Conflict c({{std::to_string(pids[0]), "sleep", sleep},
              {std::to_string(pids[1]), "Preview", "/usr/bin/Preview"},
              {"12x", "odd", "/bin/odd"}});
  vc::ProcessEnder::Outcome outcome;
  // Replaces the counting callback, so the programs are ended during the click and by nothing
  // earlier.
  c.dialog->disableButtonCallback = [&] { outcome = ConflictAppEnding::end(*c.list); };
  Simulate::click(c.dialog->disableButton());
  // The three records end up in three different lists: the matching one is ended, the one naming
  // Preview for a sleep process counts as another program, and "12x" fails because it is no
  // process number.
  ASSERT_EQ(outcome.ended.size(), 1u);
  EXPECT_EQ(outcome.ended[0].pid, pids[0]);
  EXPECT_EQ(outcome.otherProgram.size(), 1u);
  EXPECT_EQ(outcome.failed.size(), 1u);
  int status = 0;
  // With WNOHANG the call returns the pid of a child that has exited and 0 for one still running,
  // so the first program must already be gone at this point.
  EXPECT_EQ(::waitpid(pids[0], &status, WNOHANG), pids[0]);
  EXPECT_EQ(::waitpid(pids[1], &status, WNOHANG), 0);  // still running
  const std::string said = ConflictAppEnding::summary(outcome);
  EXPECT_NE(said.find("ended: sleep (" + sleep + ")"), std::string::npos);
  EXPECT_NE(said.find("not ended: Preview (/usr/bin/Preview)"), std::string::npos);
  ::kill(pids[1], SIGKILL);
  ::waitpid(pids[1], &status, 0);
}

TEST(ExtensionConflict, ALanguageChangeRetitlesItAtOnce) {
  // Declared before the dialog and therefore destroyed after it.
  dialogtest::EnglishAfterwards english;
  Conflict c(kTwo);
  // The language changes while the dialog is already on screen, so the texts below must come from
  // retitling it and not from building it.
  dialogtest::switchLanguage(QStringLiteral("de"));
  EXPECT_EQ(c.dialog->titleLabel()->text(), QStringLiteral("Konflikt mit Erweiterungen"));
  EXPECT_EQ(c.dialog->cancelButton()->customTitle(), QStringLiteral("Abbrechen"));
  EXPECT_EQ(c.dialog->disableButton()->customTitle(), QStringLiteral("Beenden und fortfahren"));
}
