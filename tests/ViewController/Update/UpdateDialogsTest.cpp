// The new-version dialog, its release notes and their measurer, and the
// two update notices.
#include <QTest>
#include <QTextBlock>
#include <QTextFragment>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Shared/Defaults.h"
#include "Kit/ManualScheduler.h"
#include "Kit/Simulate.h"
#include "LogicalLayer/InfoLogModule/ReportCapture.h"
#include "Platform/Dispatch.h"
#include "Platform/Workspace.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"
#include "ViewController/Dialogs/DialogScenes.h"
#include "ViewController/Support/DialogTestSupport.h"
#include "ViewController/Update/ContentManager/ReleaseNotesDocument.h"
#include "ViewController/Update/ContentManager/WebViewContentManager.h"
#include "ViewController/Update/Update/ReleaseNotesView.h"
#include "ViewController/Update/Update/UpdateViewController.h"
#include "ViewController/Update/UpdateFaild/UpdateFaildViewController.h"
#include "ViewController/Update/UpdateSuccess/UpdateSuccessViewController.h"
#include "support/TempDir.h"

namespace {

namespace Simulate = vc::kit::Simulate;

// Opens the update dialogs as real windows from DialogScenes and replaces what lies around them
// with recorders: addresses to open land in RecordedWorkspace, usage reports in ReportCapture. The
// shared workspace, the standard defaults and the language outlive a test, so helper objects put
// the workspace and the language back in their destructors. The release-notes tests feed HTML to
// the view and inspect the resulting document. The measurer tests follow a request to its
// callback, once with real work and once with a queue that drops it and a clock moved by hand.
struct RecordedWorkspace {
  vc::RecordingWorkspace workspace;
  RecordedWorkspace() { vc::Workspace::setShared(&workspace); }
  ~RecordedWorkspace() { vc::Workspace::setShared(nullptr); }
};

// A queue that never runs what it is given: a measurement that never ends.
struct Stuck : vc::Queue {
  // Drops the job, so the time limit is the only thing left that can produce an answer.
  void async(vc::Job) override {}
};

}  // namespace

TEST(UpdateDialog, HeightIsTheNotesPlusTwoHundredFiftyUpToSixHundred) {
  // Notes height plus 250, rounded up and capped at 600: 58 gives 308, 349.2 gives 599.2 and so
  // 600, 400 gives 650 and is cut to 600.
  const std::pair<double, int> cases[] = {{0, 250}, {58, 308}, {100, 350}, {349.2, 600}, {350, 600}, {400, 600}};
  for (auto [notes, height] : cases) EXPECT_EQ(UpdateViewController::dialogHeight(notes), height) << notes;
}

TEST(UpdateDialog, OnlyAnHttpsDownloadAddressIsOpened) {
  // To be opened, an address needs the https scheme, in either letter case, and a host. One that
  // carries a user name and password is refused even with https.
  const std::pair<const char*, bool> cases[] = {
      {"https://www.tarnwick.example/volcraft/download/", true},
      {"HTTPS://www.tarnwick.example/x", true},
      {"http://www.tarnwick.example/download/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https://user:pw@www.tarnwick.example/", false},
      {"", false},
      {"x-apple.systempreferences:com.apple.preference.security", false},
  };
  for (auto [address, opens] : cases) {
    // A new recorder for each address starts the count at zero. It is declared before the window,
    // so it stays installed until the window is gone.
    RecordedWorkspace recorded;
    vctest::ReportCapture reports;
    std::unique_ptr<DialogWindowController> window(DialogScenes::instantiate(DialogScenes::kUpdate));
    auto* dialog = window->contentAs<UpdateViewController>();
    dialog->setDownloadURL(QString::fromUtf8(address));
    // Set by hand so that the check after the click can see the dialog clear it.
    Defaults::standard().set(DefaultsKeys::isAlertShowing, true);
    window->showAtCenter();
    Simulate::click(dialog->updateButton());
    EXPECT_EQ(recorded.workspace.opened.size(), opens ? 1u : 0u) << address;
    // A refused address still closes the dialog, clears the flag and sends the report; only the
    // opening is left out.
    EXPECT_FALSE(window->isVisible()) << address;
    EXPECT_FALSE(Defaults::standard().get(DefaultsKeys::isAlertShowing));
    EXPECT_EQ(reports.only().activity, "Click_UpdateNow");
  }
}

TEST(UpdateDialog, LaterClosesAndAVersionLineAlwaysShowsTheNumber) {
  // Declared first and so destroyed last: English is posted again after the window has been
  // destroyed.
  dialogtest::EnglishAfterwards english;
  vctest::ReportCapture reports;
  std::unique_ptr<DialogWindowController> window(DialogScenes::instantiate(DialogScenes::kUpdate));
  auto* dialog = window->contentAs<UpdateViewController>();
  dialog->setVersionDesc(QStringLiteral("1.3.0"));
  EXPECT_EQ(dialog->versionLabel()->text(), "Version 1.3.0");  // the English entry has no placeholder
  dialogtest::switchLanguage(QStringLiteral("de"));
  // The number was set once, before the switch, so the dialog has to keep it and build the line
  // again for the new language.
  EXPECT_EQ(dialog->versionLabel()->text(), "Version 1.3.0");
  EXPECT_EQ(dialog->laterButton()->customTitle(), QStringLiteral("Später"));
  window->showAtCenter();
  Simulate::click(dialog->laterButton());
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(reports.only().activity, "Click_RemindLater");
}

TEST(ReleaseNotes, AreStaticTextThatLoadsNothing) {
  vctest::TempDir dir;
  const std::string local = dir / "local.png";
  // A real, readable image: if it does not load, a missing file cannot be the reason.
  QImage(4, 4, QImage::Format_RGB32).save(QString::fromStdString(local));
  const QString html = QStringLiteral(
                           "<p>Fixes</p><script>var x = 'SCRIPT TEXT';</script>"
                           "<img src='https://tracker.example/p.png'><img src='file://%1'>"
                           "<link rel='stylesheet' href='https://cdn.example/s.css'>"
                           "<p style=\"background-image:url('https://cdn.example/b.png')\">Done</p>")
                           .arg(QString::fromStdString(local));
  ReleaseNotesView view;
  view.setNotes(html);
  const QString text = view.toPlainText();
  EXPECT_TRUE(text.contains(QStringLiteral("Fixes")));
  EXPECT_TRUE(text.contains(QStringLiteral("Done"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("SCRIPT TEXT")));
  // Qt keeps an image as a text fragment with an image format, even when its data could not be
  // loaded. Finding none shows that the tags left no image in the document, not just that loading
  // failed.
  for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) EXPECT_FALSE(it.fragment().charFormat().isImageFormat());
  }
  // Asks the document directly for the local image, the one source here that could be read without
  // a network. An invalid QVariant means that no data came back.
  const QVariant loaded =
      view.document()->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(QString::fromStdString(local)));
  EXPECT_FALSE(loaded.isValid()) << loaded.typeName();
  EXPECT_EQ(view.contextMenuPolicy(), Qt::NoContextMenu);
  // With openLinks on, QTextBrowser would follow a clicked link itself. With it off, a click only
  // emits anchorClicked, which the next test sends by hand.
  EXPECT_FALSE(view.openLinks());
}

TEST(ReleaseNotes, ALinkOpensOnlyThroughTheWorkspace) {
  RecordedWorkspace recorded;
  ReleaseNotesView view;
  emit view.anchorClicked(QUrl(QStringLiteral("https://www.tarnwick.example/notes")));
  emit view.anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
  emit view.anchorClicked(QUrl(QStringLiteral("javascript:alert(1)")));
  // Three links were sent and one was passed on; the file and javascript addresses are dropped
  // without an opening.
  EXPECT_EQ(recorded.workspace.opened, (std::vector<std::string>{"https://www.tarnwick.example/notes"}));
}

TEST(ReleaseNotes, HugeNotesAreCutSoTheLayoutStaysBounded) {
  const QString huge = QStringLiteral("<p>") + QString(2 * 1024 * 1024, QLatin1Char('x')) + QStringLiteral("</p>");
  // The limit counts UTF-8 bytes, while a QString's size counts UTF-16 units, so the result is
  // converted before it is measured.
  EXPECT_LE(ReleaseNotesDocument::prepared(huge).toUtf8().size(), ReleaseNotesDocument::kMaxBytes);
}

TEST(ReleaseNotesMeasurer, AnswersOnTheMainThreadWithTheLaidOutHeight) {
  WebViewContentManager manager;
  std::vector<double> heights;
  std::atomic<bool> onMain{true};
  // Asks from a second thread, so an answer given directly on the caller's thread would turn
  // onMain false.
  std::thread asker([&] {
    manager.calculateHeight(QStringLiteral("<p>One line</p>"), [&](double h) {
      onMain = onMain && QThread::currentThread() == QCoreApplication::instance()->thread();
      heights.push_back(h);
    });
  });
  asker.join();
  // The answer needs the main thread's event loop, which waitFor runs. Callback and condition then
  // share that thread, so heights needs no lock.
  ASSERT_TRUE(dialogtest::waitFor([&] { return !heights.empty(); }));
  EXPECT_TRUE(onMain);
  const double oneLine = heights[0];
  EXPECT_GT(oneLine, 0);
  // The answer delivered later must equal the direct measurement exactly, so both ways have to lay
  // the text out alike.
  EXPECT_EQ(oneLine, WebViewContentManager::measure(QStringLiteral("<p>One line</p>")));
  // A null QString and an empty one must measure the same.
  EXPECT_EQ(WebViewContentManager::measure(QString()), WebViewContentManager::measure(QStringLiteral("")));
  // Longer notes wrap at 228 points and measure taller.
  EXPECT_GT(WebViewContentManager::measure(QString(40, QLatin1Char(' ')).replace(' ', "word ")), oneLine);
  // Keeps events running a little longer, so that a second answer would have time to arrive.
  QTest::qWait(50);
  EXPECT_EQ(heights.size(), 1u);  // exactly one answer
}

TEST(ReleaseNotesMeasurer, AMeasurementThatNeverEndsAnswersTheFallbackInTime) {
  vc::kit::ManualScheduler clock;
  Stuck stuck;
  // The manager gets pointers to the clock and the queue, so both are declared before it and
  // outlive it.
  WebViewContentManager manager({&clock, &stuck, std::chrono::milliseconds(3000)});
  std::vector<double> heights;
  manager.calculateHeight(QStringLiteral("<p>x</p>"), [&](double h) { heights.push_back(h); });
  // Runs whatever the request queued on the main thread before the clock moves.
  QCoreApplication::processEvents();
  // One millisecond short of the 3000 limit nothing may arrive; the next millisecond brings the
  // fallback.
  clock.advance(vc::kit::Ms(2999));
  EXPECT_TRUE(heights.empty());
  clock.advance(vc::kit::Ms(1));
  EXPECT_EQ(heights, (std::vector<double>{WebViewContentManager::kFallbackHeight}));
  clock.advance(vc::kit::Ms(10000));
  EXPECT_EQ(heights.size(), 1u);
}

TEST(UpdateNotices, GrowWithTheirTextsAndCloseOnClose) {
  dialogtest::EnglishAfterwards english;
  std::unique_ptr<DialogWindowController> success(DialogScenes::instantiate(DialogScenes::kUpdateSuccess));
  auto* s = success->contentAs<UpdateSuccessViewController>();
  // The window is its text height plus a fixed 175. The failure notice has two texts that can grow
  // and adds 160 to their sum.
  EXPECT_EQ(s->preferredContentSize().height(), s->descTextViewHeight() + 175);
  const int oneLine = s->descTextViewHeight();
  std::unique_ptr<DialogWindowController> failed(DialogScenes::instantiate(DialogScenes::kUpdateFaild));
  auto* f = failed->contentAs<UpdateFaildViewController>();
  EXPECT_EQ(f->preferredContentSize().height(), f->titleTextViewHeight() + f->descTextViewHeight() + 160);
  // Neither notice has been shown yet; both must take the new texts while hidden.
  dialogtest::switchLanguage(QStringLiteral("de"));
  EXPECT_EQ(s->titleLabel()->text(), QStringLiteral("Glückwunsch"));
  EXPECT_EQ(f->titleTextView()->string(), QStringLiteral("Die Suche nach Updates ist fehlgeschlagen"));
  EXPECT_EQ(f->descTextView()->string(), QStringLiteral("Bitte prüfen Sie Ihre Netzwerkverbindung"));
  f->setReason("No update address is configured");  // kept across language changes
  // The reason is passed in as English text and comes out in the current language.
  EXPECT_EQ(f->descTextView()->string(), QStringLiteral("Es ist keine Update-Adresse eingerichtet"));
  EXPECT_EQ(f->preferredContentSize().height(), f->titleTextViewHeight() + f->descTextViewHeight() + 160);
  // The window itself must follow the new text, not only the preferred size of its content.
  EXPECT_EQ(success->height(), s->descTextViewHeight() + 175);
  EXPECT_GE(s->descTextViewHeight(), oneLine);
  success->showAtCenter();
  Simulate::click(s->okButton());
  EXPECT_FALSE(success->isVisible());
}
