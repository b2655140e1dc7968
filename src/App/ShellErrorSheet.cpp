/*
 * Makes the error sheet from its scene, has the hook fill it and then presents it, or shows a
 * standard warning when no usable sheet results. Either way closed is optional and is tested
 * before it runs.
 */
#include "App/ShellErrorSheet.h"

#include "Extension/AlertExtension.h"
#include "Kit/Nib.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Alert/SheetViewController.h"

namespace ShellErrorSheet {

QPointer<QWidget> show(const vc::kit::Storyboard* storyboard, ShellDialogs* dialogs, QWidget* presenter,
                       const ErrorSheetContent& content, std::function<void()> closed) {
  std::unique_ptr<QObject> made;
  if (storyboard && dialogs && dialogs->configureErrorAlert)
    made = storyboard->instantiate(QStringLiteral("ErrorAlert"), QStringLiteral("ErrorAlertWC"));
  auto* sheet = qobject_cast<SheetViewController*>(made.get());
  // Also reached when the scene yields an object of another type; made then deletes that object on
  // return.
  if (!sheet) {
    Alert::showWarningAlert(presenter, content.title, content.descContent, {{content.okButtonTitle, true}}, nullptr,
                            [closed = std::move(closed)](int) {
                              if (closed) closed();
                            });
    return nullptr;
  }
  // From here the unique_ptr no longer deletes the sheet, and the handler below tracks its
  // lifetime through guard.
  made.release();
  QPointer<SheetViewController> guard(sheet);
  dialogs->configureErrorAlert(sheet, content, [guard, closed = std::move(closed)] {
    // A press that arrives after the sheet was deleted or dismissed does not run closed again.
    if (!guard || guard->isDismissed()) return;
    SheetPresenter::shared().dismiss(guard);
    if (closed) closed();
  });
  SheetPresenter::shared().present(sheet, presenter);
  return sheet;
}

}  // namespace ShellErrorSheet
