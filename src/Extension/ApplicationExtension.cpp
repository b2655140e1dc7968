/*
 * Passes web addresses and paths on to a Workspace after checking them, and keeps the activation
 * policy. The forms without a workspace argument use the shared one. The policy is a single
 * variable for the process: showDockIcon only records it, and activationPolicy hands it to whoever
 * acts on it.
 */
#include "Extension/ApplicationExtension.h"

#include <QApplication>
#include <QUrl>

#include "Platform/Workspace.h"
#include "Tools/ConsoleLog.h"

#ifndef VC_APP_VERSION
// QStringLiteral needs a string literal, so a build that defines this itself must include the
// quotes.
#define VC_APP_VERSION "0.0.0"
#endif
#ifndef VC_APP_BUILD
#define VC_APP_BUILD "0"
#endif

namespace Application {

namespace {
ActivationPolicy policy = ActivationPolicy::regular;
}

std::pair<QString, QString> appsVersion() {
  return {QStringLiteral(VC_APP_VERSION), QStringLiteral(VC_APP_BUILD)};
}

void openBrower(const QString& url, vc::Workspace& workspace) {
  QUrl parsed(url, QUrl::StrictMode);
  QString scheme = parsed.scheme().toLower();
  // A bare host name without a scheme still parses as a valid relative URL, so validity alone is
  // not enough; its empty scheme is what turns it away.
  if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
      parsed.host().isEmpty()) {
    // The address itself may carry what should not be logged: its kind only.
    ConsoleLog::info(QStringLiteral("Not a web address, not opened (scheme '%1')").arg(scheme));
    return;
  }
  workspace.openURL(url.toStdString());
}

void openBrower(const QString& url) { openBrower(url, vc::Workspace::shared()); }

void openPathInFinder(const std::optional<QString>& path, vc::Workspace& workspace) {
  if (!path || path->isEmpty()) return;
  workspace.openFile(path->toStdString());
}

void openPathInFinder(const std::optional<QString>& path) { openPathInFinder(path, vc::Workspace::shared()); }

void openFile(const std::optional<QString>& path) { openPathInFinder(path, vc::Workspace::shared()); }

void openAppWithBundleIdentifier(const QString&) { ConsoleLog::info(QStringLiteral("App not found")); }

bool isInstalledApp(const QString&) { return false; }

void showDockIcon(bool show) { policy = show ? ActivationPolicy::regular : ActivationPolicy::accessory; }

ActivationPolicy activationPolicy() { return policy; }

}  // namespace Application
