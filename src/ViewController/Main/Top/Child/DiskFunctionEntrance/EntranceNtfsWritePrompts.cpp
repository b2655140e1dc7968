#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceNtfsWritePrompts.h"

#include "Kit/Bundle.h"
#include "Extension/Localize.h"
#include "FuncLayer/Log/OcLog.h"
#include "Tools/MessageInfo.h"
#include "ViewController/Alert/AlertViewController.h"
#include "ViewController/Alert/ErrorAlertViewController.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Alert/SheetWindowController.h"
#include "ViewController/Dialogs/DialogScenes.h"
#include "ViewController/ExtensionConflict/VC/ExtensionConflictViewController.h"

EntranceNtfsWritePrompts::EntranceNtfsWritePrompts(EntranceFeatureHost& host, EntranceServices services,
                                                   QObject* parent)
    : QObject(parent), host_(host), services_(std::move(services)) {}

QString EntranceNtfsWritePrompts::errorText(int64_t code) {
  return localize(MessageInfo::getDiskManErrorInfoDetailMessage(code));
}

void EntranceNtfsWritePrompts::showExtensionConflictWC(List list, std::function<void()> onContinue,
                                                       std::function<void()> onCancel) {
  hop_.post([this, list, onContinue = std::move(onContinue), onCancel = std::move(onCancel)] {
    auto* window = static_cast<ExtensionConflictWindowController*>(
        DialogScenes::instantiate(DialogScenes::kExtensionConflict));
    auto* dialog = window ? window->contentAs<ExtensionConflictViewController>() : nullptr;
    if (!dialog) {
      delete window;
      OcLog::Info("the extension conflict dialog is missing");
      if (onCancel) onCancel();
      return;
    }
    window->setReleasedWhenClosed(true);
    dialog->setClashObjArr(list);
    dialog->disableButtonCallback = onContinue;
    dialog->cancelButtonCallback = onCancel;
    conflictWindow_ = window;
    window->showAtCenter();
  });
}

void EntranceNtfsWritePrompts::showNTFSErrorCodeInfoAlert(int64_t errorCode) {
  hop_.post([this, errorCode] {
    QWidget* presenting = host_.sheetPresenting();
    if (!presenting) {
      OcLog::Info("NTFS write error " + std::to_string(errorCode) + " not shown: no window to show it on");
      return;
    }
    auto* sheet = instantiateSheet<ErrorAlertViewController>("ErrorAlert");
    if (!sheet) return;
    SheetPresenter* presenter = services_.presenter;
    sheet->configure({vc::kit::Bundle::main().image(QStringLiteral("icon_warning")), localize("Error occurred"), errorText(errorCode), localize("OK")},
                     [presenter, sheet] { presenter->dismiss(sheet); });
    errorSheet_ = sheet;
    presenter->present(sheet, presenting);
  });
}

void EntranceNtfsWritePrompts::showRepluginTheExternalDiskAlert() {
  showInstruction("Re-plugin the external disk", "Please unplug and reinsert the external disk");
}

void EntranceNtfsWritePrompts::showRemountTheInternalDiskAlert() {
  showInstruction("Re-mount the NTFS partition",
                  "Please unmount and mount the NTFS partition of the internal disk in the Disk Utility");
}

void EntranceNtfsWritePrompts::showInstruction(const char* title, const char* description) {
  hop_.post([this, title, description] {
    QWidget* presenting = host_.sheetPresenting();
    if (!presenting) return;
    auto* sheet = instantiateSheet<AlertViewController>("Alert");
    if (!sheet) return;
    SheetPresenter* presenter = services_.presenter;
    sheet->configure({vc::kit::Bundle::main().image(QStringLiteral("icon_warning")), localize(title), localize(description), localize("Got done"),
                      localize("No")},
                     [presenter, sheet](AlertViewController::ButtonType) { presenter->dismiss(sheet); });
    instructionSheet_ = sheet;
    presenter->present(sheet, presenting);
  });
}
