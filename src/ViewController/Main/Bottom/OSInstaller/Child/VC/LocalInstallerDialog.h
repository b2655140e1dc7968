// LocalInstallerDialog: the sheet in which the user picks a local macOS
// installer: a package (".pkg") or an installer application. An application
// is a folder here, so entering a folder named "*.app" picks it, as the
// system's own panels treat such bundles as files. Starts in Downloads.
//
// Threads: main thread only; the answer comes on the main thread.
#pragma once

#include "ViewController/Main/Bottom/OSInstaller/Container/OSInstallerScreenEnvironment.h"

namespace LocalInstallerDialog {

void open(QWidget* over, OSInstallerScreenEnvironment::ChoiceHandler answer);

}  // namespace LocalInstallerDialog
