/*
 * Keeps one process-wide list of guarded window pointers, which the two free functions fill and
 * empty. Entries whose window was destroyed turn null by themselves; add and remove sweep them
 * out, while the listing only skips them, so it can stay const.
 */
#include "App/SpaceAnalyzeWindowRegistry.h"

#include <algorithm>

SpaceAnalyzeWindowRegistry& SpaceAnalyzeWindowRegistry::shared() {
  static SpaceAnalyzeWindowRegistry registry;
  return registry;
}

void SpaceAnalyzeWindowRegistry::add(QWidget* windowController) {
  if (!windowController) return;
  // Dead entries go first, so the list cannot grow with windows that were destroyed without
  // unregistering.
  std::erase_if(windowControllers, [](const QPointer<QWidget>& w) { return w.isNull(); });
  if (std::find(windowControllers.begin(), windowControllers.end(), windowController) != windowControllers.end()) {
    return;
  }
  windowControllers.emplace_back(windowController);
}

void SpaceAnalyzeWindowRegistry::remove(QWidget* windowController) {
  std::erase_if(windowControllers,
                [&](const QPointer<QWidget>& w) { return w.isNull() || w.data() == windowController; });
}

std::vector<QWidget*> SpaceAnalyzeWindowRegistry::allWindowControllers() const {
  std::vector<QWidget*> out;
  for (const auto& w : windowControllers) {
    if (w) out.push_back(w.data());
  }
  return out;
}

void registerController(QWidget* windowController) { SpaceAnalyzeWindowRegistry::shared().add(windowController); }

void unregisterController(QWidget* windowController) { SpaceAnalyzeWindowRegistry::shared().remove(windowController); }
