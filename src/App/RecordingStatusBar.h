// RecordingStatusBar: a status bar that shows nothing and remembers what was
// asked of it, for tests and wherever the platform has no status area. Its
// items have a button; click() runs an item's action as a click would.
//
// Threads: main thread only.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "App/StatusItem.h"

class RecordingStatusBar : public StatusBar {
 public:
  struct Record {
    QString image;
    bool isTemplate = false;
    std::function<void()> action;
    bool removed = false;
  };

  std::unique_ptr<StatusItem> addSquareItem() override;

  // Every item ever made, in order; removed ones stay listed.
  const std::vector<std::shared_ptr<Record>>& items() const { return items_; }
  int shownCount() const;
  // Clicks the newest shown item; false when none is shown or it has no action.
  bool click() const;

 private:
  std::vector<std::shared_ptr<Record>> items_;
};
