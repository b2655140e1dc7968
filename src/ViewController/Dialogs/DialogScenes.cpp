/*
 * Defines the dialog windows as thin subclasses that differ in the arguments they give
 * DialogWindowController, and enters a factory for each in the storyboard. Openers go through
 * instantiate(), which looks the scene up, registers the scenes first if it is not there, and
 * hands over an unshown window. The caller then owns that window and decides whether it is kept or
 * deletes itself on closing.
 */
#include "ViewController/Dialogs/DialogScenes.h"

#include "ViewController/About/AboutViewController.h"
#include "ViewController/EnsureClose/EnsureCloseViewController.h"
#include "ViewController/ExtensionConflict/VC/ExtensionConflictViewController.h"
#include "ViewController/Feedback/VC/FeedbackViewController.h"
#include "ViewController/Setting/SettingViewController.h"
#include "ViewController/SettingGuide/SettingGuide1ViewController.h"
#include "ViewController/SettingGuide/SettingGuide2ViewController.h"
#include "ViewController/ShutDown/ShutDownFailedViewController.h"
#include "ViewController/ShutDown/ShutDownViewController.h"
#include "ViewController/Update/Update/UpdateViewController.h"
#include "ViewController/Update/UpdateFaild/UpdateFaildViewController.h"
#include "ViewController/Update/UpdateSuccess/UpdateSuccessViewController.h"

namespace {

using Kind = DialogWindowController::Kind;
using Level = DialogWindowController::Level;

}  // namespace

// The base constructor makes the window the content's parent, so the content is deleted with it.
// The English title is localised at each showing.
AboutWindowController::AboutWindowController()
    : DialogWindowController(Kind::closable, Level::normal, new AboutViewController, true, "About Tarnwick Volcraft") {}
// The content starts with a null parent because the base constructor sets it; an empty
// setStatusbar is accepted here and passed on.
SettingWindowController::SettingWindowController(std::function<void(bool)> setStatusbar)
    : DialogWindowController(Kind::closable, Level::normal,
                             new SettingViewController(nullptr, std::move(setStatusbar)), true, "Settings") {}
// With no title given, the base skips setWindowTitle() when the window shows.
SettingGuide1WindowController::SettingGuide1WindowController()
    : DialogWindowController(Kind::closable, Level::floating, new SettingGuide1ViewController, true) {}
SettingGuide2WindowController::SettingGuide2WindowController()
    : DialogWindowController(Kind::closable, Level::floating, new SettingGuide2ViewController, true) {}
// A button-less window has no delegate, so a close request goes ahead without a question. It also
// gets no title bar and no Escape shortcut of its own; its content can supply both through
// setCloseControl().
UpdateWindowController::UpdateWindowController()
    : DialogWindowController(Kind::buttonless, Level::floating, new UpdateViewController, false) {}
UpdateSuccessWindowController::UpdateSuccessWindowController()
    : DialogWindowController(Kind::buttonless, Level::floating, new UpdateSuccessViewController, false) {}
UpdateFaildWindowController::UpdateFaildWindowController()
    : DialogWindowController(Kind::buttonless, Level::floating, new UpdateFaildViewController, false) {}
ShutDownWindowController::ShutDownWindowController()
    : DialogWindowController(Kind::buttonless, Level::floating, new ShutDownViewController, false) {}
ShutDownFailedWindowController::ShutDownFailedWindowController()
    : DialogWindowController(Kind::buttonless, Level::floating, new ShutDownFailedViewController, false) {}
EnsureCloseWindowController::EnsureCloseWindowController()
    : DialogWindowController(Kind::buttonless, Level::floating, new EnsureCloseViewController, false) {}
ExtensionConflictWindowController::ExtensionConflictWindowController()
    : DialogWindowController(Kind::buttonless, Level::floating, new ExtensionConflictViewController, false) {}
FeedbackWindowController::FeedbackWindowController()
    : DialogWindowController(Kind::closable, Level::normal, new FeedbackViewController, true, "Feedback") {}

ShutDownWindowController* ShutDownWindowController::openNew() {
  // The static_cast relies on kShutDown being registered with ShutDownWindowController, as
  // registerScenes() does; change the two together.
  auto* window = static_cast<ShutDownWindowController*>(DialogScenes::instantiate(DialogScenes::kShutDown));
  if (!window) return nullptr;
  // Set before showing, so that every way of closing the window also deletes it. The returned
  // pointer must not be used after that; a caller that keeps it needs a QPointer or the destroyed
  // signal.
  window->setReleasedWhenClosed(true);
  window->showAtCenter();
  return window;
}

namespace DialogScenes {

namespace {

// Arguments are taken by value and copied into the factory, which therefore outlives the
// registering call. Each run of the factory copies them again into a new T, so one setStatusbar
// function can serve several Settings windows.
template <class T, class... Args>
void add(vc::kit::Storyboard& storyboard, const Scene& scene, Args... args) {
  storyboard.add(QString::fromLatin1(scene.storyboard), QString::fromLatin1(scene.identifier),
                 [args...] { return std::make_unique<T>(args...); });
}

}  // namespace

// Only the Settings scene uses env; the others are made without arguments.
void registerScenes(vc::kit::Storyboard& storyboard, Environment env) {
  add<AboutWindowController>(storyboard, kAbout);
  add<SettingWindowController>(storyboard, kSetting, env.setStatusbar);
  add<SettingGuide1WindowController>(storyboard, kSettingGuide1);
  add<SettingGuide2WindowController>(storyboard, kSettingGuide2);
  add<UpdateWindowController>(storyboard, kUpdate);
  add<UpdateSuccessWindowController>(storyboard, kUpdateSuccess);
  add<UpdateFaildWindowController>(storyboard, kUpdateFaild);
  add<ShutDownWindowController>(storyboard, kShutDown);
  add<ShutDownFailedWindowController>(storyboard, kShutDownFailed);
  add<EnsureCloseWindowController>(storyboard, kEnsureClose);
  add<ExtensionConflictWindowController>(storyboard, kExtensionConflict);
  add<FeedbackWindowController>(storyboard, kFeedback);
}

DialogWindowController* instantiate(const Scene& scene, vc::kit::Storyboard& storyboard) {
  const QString name = QString::fromLatin1(scene.storyboard);
  const QString identifier = QString::fromLatin1(scene.identifier);
  // This fallback registers with an empty Environment, leaving Settings without its status item
  // switch. The application must therefore call registerScenes() with its own before the first
  // dialog is opened.
  if (!storyboard.contains(name, identifier)) registerScenes(storyboard);
  // release() gives up the unique_ptr's ownership: the window has no parent, so the caller must
  // hold it or call setReleasedWhenClosed(true).
  return storyboard.instantiate<DialogWindowController>(name, identifier).release();
}

}  // namespace DialogScenes
