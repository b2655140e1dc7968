// The application dialogs, each as its window shows it, in its states.
#include <QApplication>

#include "Shared/AppConstants.h"
#include "Shared/Defaults.h"
#include "GalleryRegistry.h"
#include "Kit/ManualScheduler.h"
#include "Kit/Simulate.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"
#include "ViewController/About/AboutViewController.h"
#include "ViewController/EnsureClose/EnsureCloseViewController.h"
#include "ViewController/EnsureClose/QuitConfirmation.h"
#include "ViewController/ExtensionConflict/VC/ExtensionConflictViewController.h"
#include "ViewController/Setting/SettingViewController.h"
#include "ViewController/SettingGuide/SettingGuide1ViewController.h"
#include "ViewController/SettingGuide/SettingGuide2ViewController.h"
#include "ViewController/ShutDown/ShutDownFailedViewController.h"
#include "ViewController/ShutDown/ShutDownViewController.h"
#include "ViewController/Update/Update/UpdateViewController.h"
#include "ViewController/Update/ContentManager/WebViewContentManager.h"
#include "ViewController/Update/UpdateFaild/UpdateFaildViewController.h"
#include "ViewController/Update/UpdateSuccess/UpdateSuccessViewController.h"

namespace {

// Reads the preferred size at the moment of the call, so whatever decides that size has to be set
// on the dialog first. Ownership moves from the concrete type to a plain QWidget pointer, which is
// what the makers below return.
template <class T>
std::unique_ptr<QWidget> sized(std::unique_ptr<T> content) {
  content->resize(content->preferredContentSize());
  return content;
}

// Besides a heading and a list, the sample carries a link, a remote image and a script, so the
// notes view is handed those kinds of markup too. It is defined above the registration object, so
// it is initialised before it.
const QString kNotes = QStringLiteral(
    "<h3>What's new in 1.3</h3>"
    "<ul><li>Clone a disk onto a larger one and keep every partition.</li>"
    "<li>Space analysis is faster on large folders.</li>"
    "<li>NTFS writing survives sleep.</li></ul>"
    "<p>Read the <a href='https://www.tarnwick.example/volcraft/notes'>full notes</a>."
    "<img src='https://tracker.example/pixel.png'></p>"
    "<script>document.title='never run'</script>");

// The dialog's height follows its notes while its width stays fixed: the HTML is measured,
// dialogHeight turns the result into a full dialog height, and that becomes the preferred size.
// This has to happen before sized(), which only copies the preferred size onto the widget. A null
// QString takes the same path for the no-notes picture.
std::unique_ptr<QWidget> update(const QString& notes) {
  auto dialog = std::make_unique<UpdateViewController>();
  dialog->setContentHTML(notes);
  dialog->setVersionDesc(QStringLiteral("1.3.0"));
  dialog->setDownloadURL(QStringLiteral("https://www.tarnwick.example/volcraft/download/"));
  const double measured = WebViewContentManager::measure(notes);
  dialog->setPreferredContentSize({UpdateViewController::kWidth, UpdateViewController::dialogHeight(measured)});
  return sized(std::move(dialog));
}

// Builds one list of 40 numbered items, from "Improvement number 1" to "Improvement number 40", to
// show the dialog with far more text than the ordinary sample has.
QString longNotes() {
  QString notes = QStringLiteral("<h3>What's new in 2.0</h3><ul>");
  for (int i = 1; i <= 40; ++i) notes += QStringLiteral("<li>Improvement number %1 of this release.</li>").arg(i);
  return notes + QStringLiteral("</ul>");
}

// The countdown on a clock of its own, so a picture can show a later second.
vc::kit::ManualScheduler& countdownClock() {
  // One clock serves the countdown pictures and keeps the time it has reached: advancing it for
  // one dialog also moves time for another that is still alive on it.
  static vc::kit::ManualScheduler clock;
  return clock;
}

// Time passes only through the advance() call, so the picture does not depend on how fast the
// gallery runs. With secondsPassed 7 the clock moves 7000 ms after the dialog is built; with 0 it
// does not move, which gives the starting state.
std::unique_ptr<QWidget> countdown(int secondsPassed) {
  auto dialog = std::make_unique<ShutDownViewController>(countdownClock());
  // An empty request, set before the clock moves, so a picture cannot shut anything down.
  dialog->setShutdownRequest([] {});
  countdownClock().advance(vc::kit::Ms(1000 * secondsPassed));
  return sized(std::move(dialog));
}

// Takes the first `count` programs of a fixed list. The index is not checked, so count must lie
// between 0 and 5, and a larger picture needs more entries first. The very long name and path
// stand second, so they appear with count 2 as well as with count 5.
std::unique_ptr<QWidget> conflict(int count) {
  auto list = std::make_shared<std::vector<ConflicAppInfo>>();
  const std::vector<ConflicAppInfo> programs = {
      {"4121", "Preview", "/usr/bin/Preview"},
      {"4377", "Photo Library Indexer and Thumbnail Maker",
       "/opt/tools/photo-library-indexer-and-thumbnail-maker/bin/Photo Library Indexer and Thumbnail Maker"},
      {"5012", "rsync", "/usr/bin/rsync"},
      {"5230", "Music", "/Applications/Music.app/Contents/MacOS/Music"},
      {"6001", "mdworker", "/System/Library/Frameworks/CoreServices.framework/mdworker"}};
  for (int i = 0; i < count; ++i) list->push_back(programs[size_t(i)]);
  auto dialog = std::make_unique<ExtensionConflictViewController>();
  dialog->setClashObjArr(list);
  return sized(std::move(dialog));
}

std::unique_ptr<QWidget> settings(bool loginFails) {
  // Both objects are static because the dialog's model works on them after this function has
  // returned. The settings pictures therefore share one store for the whole run, and
  // settingsDefaults has to come second as it is built on defaults.
  static vc::UserDefaults defaults(nullptr);  // in memory: the pictures change no settings
  static Defaults settingsDefaults(defaults);
  // Fixed answers take the place of the system's login items. Only the third one varies: it
  // returns false when loginFails is true.
  SettingsModel::LoginItems items{[] { return true; }, [] { return true; }, [loginFails] { return !loginFails; }};
  auto dialog = std::make_unique<SettingViewController>(
      std::make_unique<SettingsModel>(settingsDefaults, items, [](bool) {}));
  dialog->changeTextDisplay();
  return sized(std::move(dialog));
}

// Each entry pairs a picture's name with a function that makes its widget, and sometimes with a
// second function that brings the finished widget into its state.
GalleryRegistration dialogs([](GalleryRegistry& r) {
  r.add("dialogs/About/normal", [] {
    return sized(std::make_unique<AboutViewController>(
        [](const std::string&) { return std::string("https://www.tarnwick.example/volcraft/"); }));
  });
  r.add("dialogs/About/no-home-page",
        [] { return sized(std::make_unique<AboutViewController>([](const std::string&) { return std::string(); })); });
  r.add("dialogs/Setting/normal", [] { return settings(false); });
  r.add("dialogs/Setting/login-item-failed", [] { return settings(true); }, [](QWidget& w) {
    // The cast holds only while the maker beside it returns a SettingViewController, so the two
    // lambdas have to change together.
    auto* dialog = static_cast<SettingViewController*>(&w);
    dialog->startupAtLoginButton()->click();
  });
  r.add("dialogs/SettingGuide1/normal", [] { return sized(std::make_unique<SettingGuide1ViewController>()); });
  r.add("dialogs/SettingGuide2/normal", [] { return sized(std::make_unique<SettingGuide2ViewController>()); });
  r.add("dialogs/Update/notes", [] { return update(kNotes); });
  r.add("dialogs/Update/long-notes", [] { return update(longNotes()); });
  r.add("dialogs/Update/no-notes", [] { return update(QString()); });
  r.add("dialogs/UpdateSuccess/normal", [] { return sized(std::make_unique<UpdateSuccessViewController>()); });
  r.add("dialogs/UpdateFaild/normal", [] { return sized(std::make_unique<UpdateFaildViewController>()); });
  r.add("dialogs/ShutDown/start", [] { return countdown(0); });
  r.add("dialogs/ShutDown/after-7-seconds", [] { return countdown(7); });
  r.add("dialogs/ShutDownFailed/normal", [] {
    auto dialog = std::make_unique<ShutDownFailedViewController>();
    dialog->setReason(QStringLiteral("shutdown: NOT super-user"));
    return sized(std::move(dialog));
  });
  r.add("dialogs/EnsureClose/normal", [] {
    auto dialog = std::make_unique<EnsureCloseViewController>();
    dialog->setContentText(AppConstants::quitAppTips());
    return sized(std::move(dialog));
  });
  r.add("dialogs/EnsureClose/stopping", [] {
    auto dialog = std::make_unique<EnsureCloseViewController>();
    dialog->showStopping(QString::fromUtf8(QuitConfirmation::kStoppingTask));
    return sized(std::move(dialog));
  });
  // The message goes straight into the text view here, through neither setContentText nor
  // showStopping, which the two entries above use.
  r.add("dialogs/EnsureClose/task-did-not-stop", [] {
    auto dialog = std::make_unique<EnsureCloseViewController>();
    dialog->contentTextView()->setString(QString::fromUtf8(QuitConfirmation::kTaskDidNotStop));
    return sized(std::move(dialog));
  });
  r.add("dialogs/ExtensionConflict/two-programs", [] { return conflict(2); });
  r.add("dialogs/ExtensionConflict/five-programs", [] { return conflict(5); });
});

}  // namespace
