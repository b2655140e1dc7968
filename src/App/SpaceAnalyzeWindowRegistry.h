// SpaceAnalyzeWindowRegistry: the space-analysis windows that are open, in
// the order they opened. A space-analysis window registers itself when it
// has loaded and unregisters itself when it is about to close; the function
// entrance asks for the list to bring forward the window that already
// analyses a volume, or to refuse a new one past maxSpaceAnalyzeWCCount.
//
// Windows are widgets and own themselves: the registry keeps a guarded
// pointer to each, so a window destroyed without unregistering is simply no
// longer listed. Identity is the object's, never its content.
//
// Threads: main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

class SpaceAnalyzeWindowRegistry {
 public:
  static SpaceAnalyzeWindowRegistry& shared();

  // Appends unless the very same window is listed.
  void add(QWidget* windowController);
  // Removes the window; nothing when it is not listed.
  void remove(QWidget* windowController);
  // The live windows, in registration order.
  std::vector<QWidget*> allWindowControllers() const;

 private:
  std::vector<QPointer<QWidget>> windowControllers;
};

// The window-controller operations of a space-analysis window.
void registerController(QWidget* windowController);
void unregisterController(QWidget* windowController);
