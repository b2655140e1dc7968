// The update check: at start-up when the settings allow it, and whenever
// the user chooses "Check for Updates".
#include <QTextDocument>

#include <algorithm>

#include "App/AppDelegate.h"
#include "Shared/Defaults.h"
#include "Shared/LanguageTable.h"
#include "Extension/ApplicationExtension.h"
#include "Extension/WindowExtension.h"
#include "LogicalLayer/InfoLogModule/UpdateInfo.h"
#include "LogicalLayer/UpdateModule/TwkUpdateMan.h"

namespace {

// Used both to lay out the notes and as the dialog's width, so the measured height fits the text
// as it will be wrapped.
constexpr double kDialogWidth = 260;
constexpr double kDialogChrome = 250;  // the dialog's height besides the notes
constexpr double kDialogMaxHeight = 600;

// The notes laid out at the dialog's width, when no measurer is built in.
double plainHeight(const QString& html) {
  QTextDocument document;
  document.setHtml(html);
  // The width must be set before the size is read; without it the text would not be wrapped and
  // long notes would measure too short.
  document.setTextWidth(kDialogWidth);
  return document.size().height();
}

// Why a check could not be made, as the check-failed notice says it.
const char* failureReason(int32_t code) {
  switch (code) {
    case TwkUpdateMan::kNoAddress: return "No update address is configured";
    case TwkUpdateMan::kFileUnreadable:
    case TwkUpdateMan::kNoVersionInfo: return "The update information could not be read";
    // Any code without its own text is put down to the network, so a newly added code shows this
    // message until it gets a case.
    default: return "Please check your network connection";
  }
}

}  // namespace

void AppDelegate::checkAppUpdate() {
  if (!env_.defaults->get(DefaultsKeys::autoCheckUpdate)) return;
  // Set before the check is queued, because checkUpdate() and answerUpdate() read it later to
  // choose between the quiet and the visible answer.
  setIsStartUpCheckUpdate(true);
  env_.background->async(gate_.wrap([this] { checkUpdate(); }));
}

// Shared by the start-up check and the menu. The answer callback is installed before the check
// begins, so an answer that comes at once still finds it.
void AppDelegate::checkUpdate() {
  if (isStartUpCheckUpdate()) UpdateInfo::sendInfoCheckUpdatesAuto();
  env_.updateMan->setPBlockForCheckUpdate(
      gate_.wrap([this](int32_t code, bool newer, std::optional<TwkAppVerInfo> info) { answerUpdate(code, newer, info); }));
  const auto& names = languageMaps();
  const auto found = names.find(env_.defaults->get(DefaultsKeys::currentLanguageCode));
  // The update service is asked by language name, not by code; a stored code with no entry in the
  // table falls back to English.
  const QString language = found == names.end() ? QStringLiteral("English") : found->second;
  env_.updateMan->checkUpdate(language.toStdString());
}

// Sorts the answer in three steps: a failed check, no newer version, a newer version. Missing
// version details become empty strings, so the later steps need no test for them.
void AppDelegate::answerUpdate(int32_t code, bool newer, const std::optional<TwkAppVerInfo>& info) {
  const QString notes = info ? QString::fromStdString(info->m_strVerDesc) : QString();
  const QString version = info ? QString::fromStdString(info->m_strAppVer) : QString();
  const QString url = info ? QString::fromStdString(info->m_strUrl) : QString();
  const std::string current = Application::appsVersion().first.toStdString();
  if (code != TwkUpdateMan::kCheckDone) {
    // A stopped check ends silently, with neither a report nor a window.
    if (code == TwkUpdateMan::kCheckStopped) return;
    const char* reason = failureReason(code);
    UpdateInfo::sendResultCheckUpdateFailed(current, reason);
    // The failure is reported in both cases but shown only for a check the user asked for. The
    // reason is a string literal, so the pointer is still good when the main thread reads it.
    if (!isStartUpCheckUpdate()) onMain([this, reason] { showCheckFailed(reason); });
    return;
  }
  UpdateInfo::sendResultCheckUpdate(newer, current, version.toStdString());
  if (!newer) {
    if (!isStartUpCheckUpdate()) onMain([this] { showAtCenter(windows_.updateSuccessWindowController()); });
    return;
  }
  onMain([this, notes, version, url] {
    // The measurer may answer later: through the gate, in case the delegate has gone.
    std::function<void(double)> completion = gate_.wrap([this, notes, version, url](double height) {
      // Goes through the main thread again because the measurer's answer may arrive elsewhere, and
      // showNewVersion() works on windows.
      onMain([this, notes, version, url, height] { showNewVersion(notes, version, url, height); });
    });
    if (env_.dialogs->calculateHeight) {
      env_.dialogs->calculateHeight(notes, completion);
    } else {
      completion(plainHeight(notes));
    }
  });
}

void AppDelegate::showCheckFailed(const char* reason) {
  QWidget* window = windows_.updateFaildWindowController();
  if (!window) return;
  if (env_.dialogs->configureCheckFailed) env_.dialogs->configureCheckFailed(window, reason);
  showAtCenter(window);
}

void AppDelegate::showNewVersion(const QString& notes, const QString& version, const QString& url, double height) {
  QWidget* window = windows_.updateWindowController();
  // Without the window or the hook nothing is shown, and the return comes before the alert flag is
  // set, so the language menu is not disabled for a dialog that never appeared.
  if (!window || !env_.dialogs->configureNewVersion) return;
  NewVersionContent content;
  content.contentHTML = notes;
  content.versionDesc = version;
  content.downloadURL = url;
  // The height is the notes plus the dialog's own parts, capped at the maximum: notes of 200 give
  // 260 by 450, while notes of 500 would need 750 and get 600.
  content.preferredContentSize = QSize(int(kDialogWidth), int(std::min(height + kDialogChrome, kDialogMaxHeight)));
  env_.dialogs->configureNewVersion(window, content);
  showAtCenter(window);
  env_.defaults->set(DefaultsKeys::isAlertShowing, true);
}
