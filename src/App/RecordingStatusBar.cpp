/*
 * Hands out items that write what is asked of them into a record shared with the bar. Because both
 * hold the record, it stays readable after its item is gone, and click() can run the action stored
 * there.
 */
#include "App/RecordingStatusBar.h"

#include <algorithm>

namespace {

class RecordedItem : public StatusItem {
 public:
  explicit RecordedItem(std::shared_ptr<RecordingStatusBar::Record> r) : r_(std::move(r)) {}
  // Marks the record instead of erasing it, so the positions in items() stay as they were.
  ~RecordedItem() override { r_->removed = true; }
  bool hasButton() const override { return true; }
  void setImage(const QString& name, bool isTemplate) override {
    r_->image = name;
    r_->isTemplate = isTemplate;
  }
  void setAction(std::function<void()> action) override { r_->action = std::move(action); }

 private:
  std::shared_ptr<RecordingStatusBar::Record> r_;
};

}  // namespace

std::unique_ptr<StatusItem> RecordingStatusBar::addSquareItem() {
  items_.push_back(std::make_shared<Record>());
  return std::make_unique<RecordedItem>(items_.back());
}

int RecordingStatusBar::shownCount() const {
  return int(std::count_if(items_.begin(), items_.end(), [](const auto& r) { return !r->removed; }));
}

bool RecordingStatusBar::click() const {
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    if ((*it)->removed) continue;
    std::function<void()> action = (*it)->action;  // the action may add or remove items
    // Stops at the newest shown item even without an action; an older item is not tried in its
    // place.
    if (!action) return false;
    action();
    return true;
  }
  return false;
}
