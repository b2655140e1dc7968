// The automatic shutdown countdown: the numbers by the second, the end at 0
// with one shutdown, "Cancel" and "Shut down" at any second; and the
// shutdown command's answer read and a failure reported.
#include <QTest>

#include <gtest/gtest.h>

#include "Kit/ManualScheduler.h"
#include "Kit/Simulate.h"
#include "Platform/Dispatch.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"
#include "ViewController/Dialogs/DialogScenes.h"
#include "ViewController/ShutDown/ShutDownCountdown.h"
#include "ViewController/ShutDown/ShutDownFailedViewController.h"
#include "ViewController/ShutDown/ShutDownManager.h"
#include "ViewController/ShutDown/ShutDownViewController.h"
#include "ViewController/Support/DialogTestSupport.h"
#include "support/MacsimMachine.h"

namespace {

using vc::kit::Ms;
using State = ShutDownCountdown::State;

// Runs the countdown on a clock that moves only when a test advances it, and records what it
// reports. The clock is declared first because the countdown is built on it and must be destroyed
// before it.
struct Countdown {
  vc::kit::ManualScheduler clock;
  QObject owner;
  ShutDownCountdown countdown{clock};
  std::vector<int> shown;
  std::vector<State> ends;
  Countdown() {
    countdown.setOnChanged([this](int n) { shown.push_back(n); });
    countdown.setOnEnded([this](State s) { ends.push_back(s); });
    // The value before the start is recorded by hand, since start() itself reports none. It is the
    // first of the two tens; the second comes from the tick at one second.
    shown.push_back(countdown.shown());
    countdown.start(&owner);
  }
};

// A dialog in its window on a clock of the test's own; counts shutdowns.
struct Dialog {
  vc::kit::ManualScheduler clock;
  int shutdowns = 0;
  ShutDownViewController* vc = new ShutDownViewController(clock);
  DialogWindowController window{DialogWindowController::Kind::buttonless, DialogWindowController::Level::floating,
                                vc, false};
  Dialog() {
    // The counting request is set before the window is shown, so no tick can find the dialog
    // without it.
    vc->setShutdownRequest([this] { ++shutdowns; });
    window.showAtCenter();
  }
};

}  // namespace

TEST(ShutDownCountdown, ShowsTenTwiceThenCountsToZeroAndShutsDownOnce) {
  Countdown c;
  // One millisecond short of the eleventh tick. Ten ticks have run, the first repeating 10 and the
  // tenth giving 1, so with the starting value there are eleven entries.
  c.clock.advance(Ms(10999));
  EXPECT_EQ(c.shown, (std::vector<int>{10, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_TRUE(c.ends.empty());
  // Reaches 11000 ms: this single tick both shows 0 and ends the countdown. The long advance after
  // it proves that no second end follows and that no timer is left waiting.
  c.clock.advance(Ms(1));
  EXPECT_EQ(c.shown.back(), 0);
  EXPECT_EQ(c.ends, (std::vector<State>{State::shuttingDown}));
  c.clock.advance(Ms(60000));
  EXPECT_EQ(c.ends.size(), 1u);
  EXPECT_EQ(c.clock.pending(), 0u);
}

TEST(ShutDownCountdown, CancelOrShutDownAtAnySecondEndsItThere) {
  for (int second = 0; second <= 10; ++second) {
    for (State how : {State::cancelled, State::shuttingDown}) {
      Countdown c;
      // The extra 500 puts the press halfway between two ticks, so it never falls together with
      // one. The latest press is at 10500 ms, still before the countdown would end by itself at
      // 11000.
      c.clock.advance(Ms(1000 * second + 500));
      how == State::cancelled ? c.countdown.cancel() : c.countdown.shutDownNow();
      c.clock.advance(Ms(60000));
      EXPECT_EQ(c.ends, (std::vector<State>{how})) << second;
      // One entry for the starting value and one per full second. For second 4 the press comes at
      // 4500 ms, after 10, 10, 9, 8 and 7, which makes five; the minute that passed since must
      // have added none.
      EXPECT_EQ(int(c.shown.size()), second + 1) << "no tick after the end, second " << second;
      c.countdown.cancel();  // later presses change nothing
      c.countdown.shutDownNow();
      EXPECT_EQ(c.ends.size(), 1u);
    }
  }
}

TEST(ShutDownDialog, CountsDownInItsWindowWithTheNumberInBlue) {
  Dialog d;
  EXPECT_EQ(d.vc->message(), "Your Mac will shut down after 10 SECOND(S)");
  QTextCursor number(d.vc->contentTextView()->document());
  const int at = int(d.vc->message().indexOf(QStringLiteral("10")));
  // A text cursor reports the format of the character before its position, so at + 1 reads the "1"
  // of "10". Position 2 below likewise reads the second letter of the message, which has the
  // ordinary colour.
  number.setPosition(at + 1);
  EXPECT_EQ(number.charFormat().foreground().color(), QColor("#057AFF"));
  EXPECT_EQ(number.charFormat().font().pixelSize(), 14);
  number.setPosition(2);
  EXPECT_EQ(number.charFormat().foreground().color(), QColor("#1D1D1F"));
  EXPECT_EQ(d.window.height(), d.vc->textViewHeight() + ShutDownViewController::kHeightBesidesText);

  // Two ticks bring the number only to 9, because the first one shows 10 again. After ten seconds
  // it stands at 1, and the eleventh closes the window and asks for the shutdown.
  d.clock.advance(Ms(2000));
  EXPECT_EQ(d.vc->message(), "Your Mac will shut down after 9 SECOND(S)");
  d.clock.advance(Ms(8000));
  EXPECT_EQ(d.vc->message(), "Your Mac will shut down after 1 SECOND(S)");
  EXPECT_TRUE(d.window.isVisible());
  EXPECT_EQ(d.shutdowns, 0);
  d.clock.advance(Ms(1000));
  EXPECT_FALSE(d.window.isVisible());
  EXPECT_EQ(d.shutdowns, 1);
  d.clock.advance(Ms(10000));
  EXPECT_EQ(d.shutdowns, 1);
}

TEST(ShutDownDialog, TheButtonsEndItAtAnySecond) {
  // The chosen seconds are before the first tick, in the middle, and the last one, when the number
  // stands at 1.
  for (int second : {0, 4, 10}) {
    Dialog cancelled;
    cancelled.clock.advance(Ms(1000 * second));
    vc::kit::Simulate::click(cancelled.vc->cancelButton());
    // Twenty more seconds go well past the natural end at 11, so a countdown still running behind
    // the closed window would show up as a shutdown here, or as a second one in the other half.
    cancelled.clock.advance(Ms(20000));
    EXPECT_FALSE(cancelled.window.isVisible());
    EXPECT_EQ(cancelled.shutdowns, 0) << second;

    Dialog now;
    now.clock.advance(Ms(1000 * second));
    vc::kit::Simulate::click(now.vc->shutDownButton());
    now.clock.advance(Ms(20000));
    EXPECT_FALSE(now.window.isVisible());
    EXPECT_EQ(now.shutdowns, 1) << second;
  }
}

TEST(ShutDownDialog, ALanguageChangeRetitlesAtOnceAndTheMessageAtTheNextTick) {
  dialogtest::EnglishAfterwards english;
  Dialog d;
  dialogtest::switchLanguage(QStringLiteral("de"));
  EXPECT_EQ(d.vc->titleLabel()->text(), QStringLiteral("Automatisches Ausschalten"));
  EXPECT_EQ(d.vc->cancelButton()->customTitle(), QStringLiteral("Abbrechen"));
  EXPECT_EQ(d.vc->message(), "Your Mac will shut down after 10 SECOND(S)");
  // The first tick writes the message anew in the current language. The number is still 10 because
  // that tick repeats it.
  d.clock.advance(Ms(1000));
  EXPECT_EQ(d.vc->message(), QStringLiteral("Ihr Mac wird in 10 SEKUNDE(N) ausgeschaltet"));
}

namespace {

// The manager on the test's clock, with the real command (macsim's shutdown
// tool, which only records) and the failures collected.
struct Shutdown {
  vctest::MacsimMachine machine;
  vc::kit::ManualScheduler clock;
  std::vector<ShutdownResult> failures;
  // The manager receives the address of this struct's clock, so the struct must live until the
  // delayed command has run. With defaultReport the failure handler is left unset and the manager
  // falls back on its own notice.
  void request(bool defaultReport = false) {
    ShutDownManager::Environment env;
    env.scheduler = &clock;
    if (!defaultReport) env.onFailure = [this](const ShutdownResult& r) { failures.push_back(r); };
    ShutDownManager::shutdown(env);
  }
  // The machine records the calls of all its tools, so the others are filtered out before
  // counting.
  size_t calls() {
    size_t n = 0;
    for (const auto& c : machine.calls()) n += c["tool"] == "shutdown";
    return n;
  }
};

}  // namespace

TEST(ShutDownManagerTest, RunsTheCommandOneSecondLaterAndSaysNothingWhenItWorked) {
  Shutdown s;
  s.request();
  s.clock.advance(Ms(999));
  // The manual clock decides when the command starts, but the command itself runs in real time.
  // The short wait gives one started too early the time to be recorded.
  QTest::qWait(50);
  EXPECT_EQ(s.calls(), 0u);
  s.clock.advance(Ms(1));
  EXPECT_TRUE(dialogtest::waitFor([&] { return s.calls() == 1; }));
  // A failure would arrive only after the command has finished, so an empty list proves something
  // only after this wait.
  QTest::qWait(100);
  EXPECT_TRUE(s.failures.empty());
}

TEST(ShutDownManagerTest, AFailingShutdownIsReportedWithTheToolsReason) {
  Shutdown s;
  s.machine.injectFault("shutdown", {"-h", "now"}, 1, "", "shutdown: NOT super-user\n");
  s.request();
  s.clock.advance(Ms(1000));
  ASSERT_TRUE(dialogtest::waitFor([&] { return !s.failures.empty(); }));
  EXPECT_FALSE(s.failures[0].ok);
  // The reason is the tool's own message without its closing line break.
  EXPECT_EQ(s.failures[0].reason, "shutdown: NOT super-user");

  // The default report is a notice on screen with the reason.
  s.request(true);
  s.clock.advance(Ms(1000));
  ShutDownFailedViewController* notice = nullptr;
  ASSERT_TRUE(dialogtest::waitFor([&] {
    // The manager opens the notice itself and returns no handle, so it is looked for by type among
    // the visible top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<ShutDownFailedWindowController*>(w); d && d->isVisible()) {
        notice = d->contentAs<ShutDownFailedViewController>();
      }
    }
    return notice != nullptr;
  }));
  EXPECT_TRUE(notice->descTextView()->string().contains(QStringLiteral("shutdown: NOT super-user")));
  vc::kit::Simulate::click(notice->closeButton());
  EXPECT_TRUE(dialogtest::waitFor([&] {
    // The search goes by type again and leaves the notice pointer alone, since it dangles once the
    // window is deleted.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<ShutDownFailedWindowController*>(w)) return false;
    }
    return true;  // deleted once closed
  }));
}
