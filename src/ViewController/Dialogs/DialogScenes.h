// DialogScenes: the dialogs' storyboard scenes - one window controller
// class per dialog window, each made with its content, and their entries
// under the storyboard names and identifiers the openers use:
//
//   window controller                   storyboard / identifier          kind        level
//   AboutWindowController               About / AboutWC                  closable    normal
//   SettingWindowController             Setting / SettingWC              closable    normal
//   SettingGuide1WindowController       SettingGuide / SettingGuide1WC   closable    floating
//   SettingGuide2WindowController       SettingGuide / SettingGuide2WC   closable    floating
//   UpdateWindowController              Update / UpdateWC                button-less floating
//   UpdateSuccessWindowController       Update / UpdateSuccessWC         button-less floating
//   UpdateFaildWindowController         Update / UpdateFaildWC           button-less floating
//   ShutDownWindowController            ShutDown / ShutDownWC            button-less floating
//   ShutDownFailedWindowController      ShutDown / ShutDownFailedWC      button-less floating
//   EnsureCloseWindowController         EnsureClose / EnsureCloseWC      button-less floating
//   ExtensionConflictWindowController   ExtensionConflict / ExtensionConflictWC  button-less floating
//   FeedbackWindowController            Feedback / FeedbackWC            closable    normal
//
// The application registers the scenes once at start-up with what they
// need of it (registerScenes); instantiate() registers them with nothing
// when no one did. Kept windows are held by their opener for the run;
// per-opening windows (the countdown, the conflict dialog, the shutdown
// failure) are set to delete themselves when closed.
//
// Threads: main thread only.
#pragma once

#include <functional>
#include <memory>

#include "Kit/Nib.h"
#include "ViewController/Dialogs/DialogWindowController.h"


class AboutWindowController : public DialogWindowController {
  Q_OBJECT
 public:
  AboutWindowController();
};
class SettingWindowController : public DialogWindowController {
  Q_OBJECT
 public:
  explicit SettingWindowController(std::function<void(bool)> setStatusbar = {});
};
class SettingGuide1WindowController : public DialogWindowController {
  Q_OBJECT
 public:
  SettingGuide1WindowController();
};
class SettingGuide2WindowController : public DialogWindowController {
  Q_OBJECT
 public:
  SettingGuide2WindowController();
};
class UpdateWindowController : public DialogWindowController {
  Q_OBJECT
 public:
  UpdateWindowController();
};
class UpdateSuccessWindowController : public DialogWindowController {
  Q_OBJECT
 public:
  UpdateSuccessWindowController();
};
class UpdateFaildWindowController : public DialogWindowController {
  Q_OBJECT
 public:
  UpdateFaildWindowController();
};
class ShutDownWindowController : public DialogWindowController {
  Q_OBJECT
 public:
  ShutDownWindowController();
  // A new countdown window, shown centred; it deletes itself once closed.
  static ShutDownWindowController* openNew();
};
class ShutDownFailedWindowController : public DialogWindowController {
  Q_OBJECT
 public:
  ShutDownFailedWindowController();
};
class EnsureCloseWindowController : public DialogWindowController {
  Q_OBJECT
 public:
  EnsureCloseWindowController();
};
class ExtensionConflictWindowController : public DialogWindowController {
  Q_OBJECT
 public:
  ExtensionConflictWindowController();
};
class FeedbackWindowController : public DialogWindowController {
  Q_OBJECT
 public:
  FeedbackWindowController();
};

namespace DialogScenes {

struct Scene {
  const char* storyboard;
  const char* identifier;
};

inline constexpr Scene kAbout{"About", "AboutWC"};
inline constexpr Scene kSetting{"Setting", "SettingWC"};
inline constexpr Scene kSettingGuide1{"SettingGuide", "SettingGuide1WC"};
inline constexpr Scene kSettingGuide2{"SettingGuide", "SettingGuide2WC"};
inline constexpr Scene kUpdate{"Update", "UpdateWC"};
inline constexpr Scene kUpdateSuccess{"Update", "UpdateSuccessWC"};
inline constexpr Scene kUpdateFaild{"Update", "UpdateFaildWC"};
inline constexpr Scene kShutDown{"ShutDown", "ShutDownWC"};
inline constexpr Scene kShutDownFailed{"ShutDown", "ShutDownFailedWC"};
inline constexpr Scene kEnsureClose{"EnsureClose", "EnsureCloseWC"};
inline constexpr Scene kExtensionConflict{"ExtensionConflict", "ExtensionConflictWC"};
inline constexpr Scene kFeedback{"Feedback", "FeedbackWC"};

// What the scenes take from the application.
struct Environment {
  std::function<void(bool)> setStatusbar;  // the status item's switch, for Settings
};

void registerScenes(vc::kit::Storyboard& storyboard = vc::kit::Storyboard::main(), Environment environment = {});
// A new window controller of the scene; null when there is none.
DialogWindowController* instantiate(const Scene& scene,
                                    vc::kit::Storyboard& storyboard = vc::kit::Storyboard::main());

}  // namespace DialogScenes
