// The close controls and the Mac's paths: the closable dialogs in their own
// windows, whose title bar carries the close button with or without a
// window manager (the button hovered too), and the space analysis's path bar
// on a volume of the simulated Mac, named as the Mac names it.
#include "GalleryRegistry.h"
#include "Kit/Simulate.h"
#include "Platform/Paths.h"
#include "View/SystemControlButton.h"
#include "ViewController/Dialogs/DialogScenes.h"
#include "ViewController/SpaceAnalyze/Result/VC/SpaceAnalyzePathControl.h"
#include "ViewController/SpaceAnalyze/Result/VC/SpaceAnalyzeTexts.h"

namespace {

std::unique_ptr<QWidget> dialogWindow(const DialogScenes::Scene& scene) {
  return std::unique_ptr<QWidget>(DialogScenes::instantiate(scene));
}

void hoverClose(QWidget& w) {
  if (SystemControlButton* close = static_cast<DialogWindowController&>(w).closeButton())
    vc::kit::Simulate::enter(close);
}

std::unique_ptr<QWidget> pathBar(const std::string& hostPath) {
  auto bar = std::make_unique<SpaceAnalyzePathControl>();
  bar->setUrl(SpaceAnalyzeTexts::pathForPathBar(QString::fromStdString(hostPath)));
  bar->resize(bar->itemsWidth() + 16, 28);
  return bar;
}

}  // namespace

static GalleryRegistration closeControls([](GalleryRegistry& r) {
  r.add("dialogs/AboutWindow/title-bar", [] { return dialogWindow(DialogScenes::kAbout); });
  r.add("dialogs/AboutWindow/close-hovered", [] { return dialogWindow(DialogScenes::kAbout); }, hoverClose);
  r.add("dialogs/SettingWindow/title-bar", [] { return dialogWindow(DialogScenes::kSetting); });
  r.add("dialogs/FeedbackWindow/title-bar", [] { return dialogWindow(DialogScenes::kFeedback); });
  r.add("dialogs/SettingGuide1Window/title-bar", [] { return dialogWindow(DialogScenes::kSettingGuide1); });
  r.add("space-analyzer/path-bar/volume-of-the-machine",
        [] { return pathBar(vc::Paths::volumesFolder() + "/WINDATA/Photos/2024"); });
});
