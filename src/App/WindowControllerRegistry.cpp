/*
 * Makes each window lazily from a fixed scene table and owns it from then on. The entry's number
 * indexes the scene table, the window slots and the reported flags alike, so all three must agree
 * on the order.
 */
#include "App/WindowControllerRegistry.h"

#include "Kit/Nib.h"
#include "Platform/SystemLog.h"

namespace {

// Rows stand in the order of Entry: updateFaild is 9 and so picks the last row. A new entry needs
// its row at the same position and a larger kEntryCount.
constexpr WindowControllerRegistry::Scene kScenes[WindowControllerRegistry::kEntryCount] = {
    {"Main", "MainWC"},
    {"About", "AboutWC"},
    {"Setting", "SettingWC"},
    {"Feedback", "FeedbackWC"},
    {"Update", "UpdateWC"},
    {"Update", "UpdateSuccessWC"},
    {"EnsureClose", "EnsureCloseWC"},
    {"SettingGuide", "SettingGuide1WC"},
    {"SettingGuide", "SettingGuide2WC"},
    {"Update", "UpdateFaildWC"},
};

}  // namespace

WindowControllerRegistry::Scene WindowControllerRegistry::sceneOf(Entry entry) { return kScenes[size_t(entry)]; }

WindowControllerRegistry::WindowControllerRegistry(const vc::kit::Storyboard& storyboard) : storyboard_(storyboard) {}

WindowControllerRegistry::~WindowControllerRegistry() = default;

bool WindowControllerRegistry::isMade(Entry entry) const { return windows_[size_t(entry)] != nullptr; }

QWidget* WindowControllerRegistry::controller(Entry entry) {
  const size_t i = size_t(entry);
  if (windows_[i]) return windows_[i].get();
  const Scene scene = kScenes[i];
  std::unique_ptr<QObject> made =
      storyboard_.instantiate(QString::fromLatin1(scene.storyboard), QString::fromLatin1(scene.identifier));
  auto* window = qobject_cast<QWidget*>(made.get());
  if (!window) {
    if (!reported_[i]) {
      vc::SystemLog::write(std::string("No window for the scene ") + scene.storyboard + "/" + scene.identifier);
      reported_[i] = true;
    }
    return nullptr;
  }
  // Ownership moves only after the cast succeeded; on the failure path above, made still holds the
  // object and destroys it.
  made.release();
  window->setAttribute(Qt::WA_DeleteOnClose, false);  // a closed window is shown again, not made again
  windows_[i].reset(window);
  return window;
}
