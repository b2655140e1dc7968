// SheetWindowController: the scene of a sheet - its storyboard name and
// window-controller identifier (the storyboard's name followed by "WC") -
// and the sheet made from it. Every instantiate() makes a new controller
// with a new sheet, so two requests never share one. The controller's own
// window is never shown: windowDidLoad only takes the title-bar buttons off
// the sheet and makes it movable by its background; the content view
// controller is what the presenter shows.
//
// A sheet nobody took (take()) is deleted with its controller.
//
// Threads: main thread only.
#pragma once

#include <QPointer>
#include <QString>

#include <memory>

class SheetViewController;

class SheetWindowController {
 public:
  // Null for a storyboard or identifier that names no sheet.
  static std::unique_ptr<SheetWindowController> instantiate(const QString& storyboard, const QString& identifier);
  ~SheetWindowController();

  const QString& storyboard() const { return storyboard_; }
  SheetViewController* contentViewController() const { return content_; }
  template <class T>
  T* contentAs() const {
    return qobject_cast<T*>(content_.data());
  }
  // Hands the sheet to the caller, who presents it (or deletes it).
  template <class T>
  T* take() {
    T* sheet = contentAs<T>();
    if (sheet) taken_ = true;
    return sheet;
  }

 private:
  SheetWindowController(QString storyboard, SheetViewController* content);
  void windowDidLoad();

  QString storyboard_;
  QPointer<SheetViewController> content_;
  bool taken_ = false;
};

// The sheet of `storyboard`'s scene "<storyboard>WC", as its own class; null
// when the scene holds another class.
template <class T>
T* instantiateSheet(const QString& storyboard) {
  auto controller = SheetWindowController::instantiate(storyboard, storyboard + QStringLiteral("WC"));
  if (!controller) return nullptr;
  return controller->take<T>();
}
