// WindowManager: whether the application shows exactly one relevant window.
// The main window's close button asks it before closing the main window and
// hides the application's dock presence when the answer is yes.
//
// Windows are the application's top-level widgets that are windows or
// dialogs (menus, pop-ups and tool tips are not). A window counts when it is
// the main window (while shown), or else the active window, or else visible.
//
// Threads: main thread only.
#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class WindowManager {
 public:
  static WindowManager& shared();

  // The application's main window (the shell sets it when it makes it).
  void setMainWindow(QWidget* window) { mainWindow_ = window; }

  // Calls `completion` at once with whether exactly one window counts.
  void checkIfOnlyOneWindowShowing(const std::function<void(bool)>& completion) const;

 private:
  std::vector<QWidget*> getAllRelevantWindowControllers() const;
  bool isRelevantWindow(const QWidget* window) const;

  QWidget* mainWindow_ = nullptr;
};
