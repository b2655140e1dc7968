// The application's version texts and what it opens through the platform's
// workspace: web addresses, files and folders, other applications.
//
// Threads: main thread.
#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace vc {
class Workspace;
}

enum class ActivationPolicy { regular, accessory };

namespace Application {

// The version shown to users and the build.
std::pair<QString, QString> appsVersion();

// Opens a web address in the default browser. Only http and https addresses
// are opened: anything else (another scheme, no host, not an address) is
// refused, and a line says so on standard output.
void openBrower(const QString& url, vc::Workspace& workspace);
void openBrower(const QString& url);
// Opens an existing file, or a folder in the file viewer; an absent or empty
// path does nothing.
void openPathInFinder(const std::optional<QString>& path, vc::Workspace& workspace);
void openPathInFinder(const std::optional<QString>& path);
void openFile(const std::optional<QString>& path);
// Launches the application with that identifier. Linux has no applications
// by identifier, so this writes "App not found" to standard output.
void openAppWithBundleIdentifier(const QString& bundleIdentifier);
bool isInstalledApp(const QString& bundleIdentifier);

// The application's icon in the dock follows its activation policy; the
// shell reads the policy to decide whether the application shows as a
// window or only as its status item.
void showDockIcon(bool show);
ActivationPolicy activationPolicy();

}  // namespace Application
