/*
 * Maps a storyboard name to a factory and wraps the sheet it makes in a controller. instantiate()
 * checks both names before anything is built, then runs windowDidLoad() on the finished
 * controller. The controller owns the sheet until take() succeeds, and the destructor settles who
 * deletes it.
 */
#include "ViewController/Alert/SheetWindowController.h"

#include <functional>
#include <map>

#include "Extension/WindowExtension.h"
#include "ViewController/Alert/AlertViewController.h"
#include "ViewController/Alert/EnterPassWordAlertViewController.h"
#include "ViewController/Alert/ErrorAlertViewController.h"
#include "ViewController/Alert/FormatDiskAlertViewController.h"
#include "ViewController/Alert/FormatDiskPasswordAlertViewController.h"
#include "ViewController/Alert/RenameDiskAlertViewController.h"
#include "ViewController/Main/Alert/EjectDiskAlertViewController.h"
#include "ViewController/Main/Alert/FormatDiskProgressAlertViewController.h"
#include "ViewController/Main/Alert/MountDiskAlertViewController.h"

namespace {

using Maker = std::function<SheetViewController*()>;

template <class T>
Maker maker() {
  // The T* converts to SheetViewController* through Maker's return type, so T must derive from it
  // and be constructible without arguments.
  return [] { return new T; };
}

const std::map<QString, Maker>& scenes() {
  // Built on the first call, so no QString is made during static initialisation; later calls share
  // the same table.
  static const std::map<QString, Maker> table{
      {"Alert", maker<AlertViewController>()},
      {"EnterPassWordAlert", maker<EnterPassWordAlertViewController>()},
      {"ErrorAlert", maker<ErrorAlertViewController>()},
      {"EjectDiskAlert", maker<EjectDiskAlertViewController>()},
      {"MountDiskAlert", maker<MountDiskAlertViewController>()},
      {"RenameDiskAlert", maker<RenameDiskAlertViewController>()},
      {"FormatDiskAlert", maker<FormatDiskAlertViewController>()},
      {"FormatDiskPasswordAlert", maker<FormatDiskPasswordAlertViewController>()},
      {"FormatDiskProgressAlert", maker<FormatDiskProgressAlertViewController>()},
  };
  return table;
}

}  // namespace

std::unique_ptr<SheetWindowController> SheetWindowController::instantiate(const QString& storyboard,
                                                                          const QString& identifier) {
  const auto it = scenes().find(storyboard);
  // The match is exact: "ErrorAlert" with "ErrorAlertWC" passes, "ErrorAlert" with "AlertWC" gives
  // null. Testing before it->second() runs means a refused request creates no sheet.
  if (it == scenes().end() || identifier != storyboard + QStringLiteral("WC")) return nullptr;
  // The constructor is private, which rules out std::make_unique here.
  std::unique_ptr<SheetWindowController> controller(new SheetWindowController(storyboard, it->second()));
  controller->windowDidLoad();
  return controller;
}

SheetWindowController::SheetWindowController(QString storyboard, SheetViewController* content)
    : storyboard_(std::move(storyboard)), content_(content) {}

SheetWindowController::~SheetWindowController() {
  // The QPointer turns null when something else, such as a Qt parent, has already deleted the
  // sheet, which prevents a second delete. A take() with the wrong class leaves taken_ false, so
  // the sheet still goes here.
  if (content_ && !taken_) delete content_.data();
}

void SheetWindowController::windowDidLoad() {
  if (!content_) return;
  hideAllButton(content_, true);
  canMovable(content_, true);
}
