// ShellErrorSheet: the generic error sheet the application shell shows over
// one of its windows (a disk read that found nothing, a quit that could not
// go on). The sheet comes from the scene "ErrorAlert"/"ErrorAlertWC" of the
// shell's storyboard and is filled through the dialogs' configureErrorAlert
// hook; the shell's sheet presenter shows it and takes it down when its
// button is pressed. Without the scene or the hook, a standard warning with
// one button stands in.
//
// Threads: main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include "App/ShellDialogs.h"

namespace vc::kit {
class Storyboard;
}

namespace ShellErrorSheet {

// Shows `content` over the window of `presenter`; `closed` runs once the
// button took it down. Returns the sheet (null when the warning stood in).
QPointer<QWidget> show(const vc::kit::Storyboard* storyboard, ShellDialogs* dialogs, QWidget* presenter,
                       const ErrorSheetContent& content, std::function<void()> closed);

}  // namespace ShellErrorSheet
