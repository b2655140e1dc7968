/*
 * Walks Qt's top-level widgets afresh on each question, so no list of windows has to be kept up to
 * date. The completion runs before the call returns.
 */
#include "App/WindowManager.h"

#include <QApplication>

WindowManager& WindowManager::shared() {
  static WindowManager manager;
  return manager;
}

void WindowManager::checkIfOnlyOneWindowShowing(const std::function<void(bool)>& completion) const {
  // No relevant window at all also answers false, just as two or more do.
  if (completion) completion(getAllRelevantWindowControllers().size() == 1);
}

std::vector<QWidget*> WindowManager::getAllRelevantWindowControllers() const {
  std::vector<QWidget*> out;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = w->windowType();
    // topLevelWidgets also returns menus, pop-ups and tool tips, which would otherwise spoil the
    // count.
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Sheet) continue;
    if (isRelevantWindow(w)) out.push_back(w);
  }
  return out;
}

bool WindowManager::isRelevantWindow(const QWidget* window) const {
  // A hidden window is never the platform's main window.
  const bool isMain = mainWindow_ && window == mainWindow_ && window->isVisible();
  return isMain || window == QApplication::activeWindow() || window->isVisible();
}
