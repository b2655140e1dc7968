/*
 * Connects the shell to the concrete screens: it registers a factory for each window scene with
 * the storyboard and fills the dialog hooks that the delegate calls. The delegate therefore
 * handles plain QWidget pointers, and the hooks here cast them back to the real controllers. A
 * typical dialog takes two steps: the window is made from its scene, then its hook puts in the
 * text and the answer callback before it is shown. The factories and the status item callback hold
 * the delegate by reference, so they depend on it staying alive.
 */
#include "App/AppScenes.h"

#include "App/AppDelegate.h"
#include "App/ListHolders.h"
#include "App/ShellDialogs.h"
#include "Kit/Bundle.h"
#include "Kit/Nib.h"
#include "ViewController/Alert/ErrorAlertViewController.h"
#include "ViewController/Alert/SheetWindowController.h"
#include "ViewController/Dialogs/DialogScenes.h"
#include "ViewController/EnsureClose/EnsureCloseViewController.h"
#include "ViewController/Update/ContentManager/WebViewContentManager.h"
#include "ViewController/Update/Update/UpdateViewController.h"
#include "ViewController/Update/UpdateFaild/UpdateFaildViewController.h"
#include "ViewController/Main/MainVC/MainWindowController.h"
#include "ViewController/SpaceAnalyze/Result/VC/SpaceAnalyzeWindowController.h"

// `delegate` must outlive the storyboard's use of these factories, since they capture it by
// reference and read it when they run, not now.
void registerAppScenes(vc::kit::Storyboard& storyboard, ShellDialogs& dialogs, AppDelegate& delegate) {
  // The main window: the sidebar with the disks and the right-hand screens.
  storyboard.add(QStringLiteral("Main"), QStringLiteral("MainWC"), [&delegate]() -> std::unique_ptr<QObject> {
    return std::make_unique<MainWindowController>(delegate);
  });

  // One window per analysed volume, over the application's task module.
  storyboard.add(QStringLiteral("SpaceAnalyze"), QStringLiteral("SpaceAnalyzeWC"), [&delegate]() -> std::unique_ptr<QObject> {
    // Filled each time a window is made, so a new window gets the task module, settings and device
    // model source the delegate has at that moment.
    SpaceAnalyzeEnvironment env;
    env.tasks = delegate.taskModule();
    env.defaults = delegate.environment().defaults;
    env.deviceModule = delegate.deviceModuleSource();
    return std::make_unique<SpaceAnalyzeWindowController>(std::move(env));
  });

  // The dialogs the menus open (About, Settings, Feedback, ...) and the
  // confirm-exit window of a quit while work runs.
  DialogScenes::registerScenes(storyboard, {[&delegate](bool show) { delegate.setStatusbar(show); }});
  // terminateApp() refuses to quit during running work while this hook is empty, so it has to be
  // set before the first quit request.
  dialogs.configureConfirmExit = [](QWidget* window, const QString& contentText,
                                    std::function<void(ConfirmExitChoice)> answer) {
    auto* controller = qobject_cast<DialogWindowController*>(window);
    auto* content = controller ? controller->contentAs<EnsureCloseViewController>() : nullptr;
    // A window of another kind, or one with other content, is left as it is, and `answer` is then
    // never called.
    if (!content) return;
    content->setContentText(contentText);
    content->configure([answer = std::move(answer)](EnsureCloseViewController::ButtonType button) {
      // Only the yes button confirms; any other button counts as staying, so a new button type
      // cannot end the work by accident.
      answer(button == EnsureCloseViewController::ButtonType::yes ? ConfirmExitChoice::yes : ConfirmExitChoice::stay);
    });
  };

  // The new-version dialog, sized by its release notes measured at its width.
  dialogs.configureNewVersion = [](QWidget* window, const NewVersionContent& found) {
    auto* controller = qobject_cast<DialogWindowController*>(window);
    auto* content = controller ? controller->contentAs<UpdateViewController>() : nullptr;
    if (!content) return;
    content->setContentHTML(found.contentHTML);
    content->setVersionDesc(found.versionDesc);
    content->setDownloadURL(found.downloadURL);
    // A default-made QSize is invalid (-1 by -1), so content that carries no size keeps the
    // dialog's own.
    if (found.preferredContentSize.isValid()) content->setPreferredContentSize(found.preferredContentSize);
  };
  // The cast gives null for a foreign window, and the content is then not looked up at all.
  dialogs.configureCheckFailed = [](QWidget* window, const char* reason) {
    auto* controller = qobject_cast<DialogWindowController*>(window);
    if (auto* content = controller ? controller->contentAs<UpdateFaildViewController>() : nullptr) content->setReason(reason);
  };
  // The generic error sheet of the shell: icon, title, description and one button.
  storyboard.add(QStringLiteral("ErrorAlert"), QStringLiteral("ErrorAlertWC"), []() -> std::unique_ptr<QObject> {
    return std::unique_ptr<QObject>(instantiateSheet<ErrorAlertViewController>(QStringLiteral("ErrorAlert")));
  });
  // The sheet is itself the window here, so it is cast directly instead of through a
  // DialogWindowController. The image arrives as a name and is looked up in the main bundle.
  dialogs.configureErrorAlert = [](QWidget* window, const ErrorSheetContent& content, std::function<void()> ok) {
    auto* sheet = qobject_cast<ErrorAlertViewController*>(window);
    if (!sheet) return;
    sheet->configure({vc::kit::Bundle::main().image(content.image), content.title, content.descContent,
                      content.okButtonTitle},
                     std::move(ok));
  };
  // One measurer serves all requests. It is shared because std::function needs a copyable closure,
  // and the hook's copy keeps it alive after this function returns.
  auto measurer = std::make_shared<WebViewContentManager>();
  // With this hook set, answerUpdate() no longer uses its own plain layout to size the notes. The
  // height comes through `completion`, so callers must not expect it on return.
  dialogs.calculateHeight = [measurer](const QString& html, std::function<void(double)> completion) {
    measurer->calculateHeight(html, std::move(completion));
  };
}
