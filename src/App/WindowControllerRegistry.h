// WindowControllerRegistry: one window for each of the ten windows the
// application shows again and again, made from its storyboard scene on first
// use and then kept for the whole run. Closing a window keeps it: showing it
// again shows the same window with the state it had.
//
// A window controller here is the top-level widget that a scene makes (the
// window is its own controller). A scene that is missing, or that makes
// something other than a widget, gives no window (null); the reason is
// written to the system log once, and the next read asks again.
//
// Threads: main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>

namespace vc::kit {
class Storyboard;
}

class WindowControllerRegistry {
 public:
  enum class Entry {
    main,
    about,
    setting,
    feedback,
    update,
    updateSuccess,
    ensureClose,
    settingGuide1,
    settingGuide2,
    updateFaild,
  };
  static constexpr std::size_t kEntryCount = 10;

  struct Scene {
    const char* storyboard;
    const char* identifier;
  };
  static Scene sceneOf(Entry entry);

  // `storyboard` is not owned and must outlive the registry.
  explicit WindowControllerRegistry(const vc::kit::Storyboard& storyboard);
  ~WindowControllerRegistry();
  WindowControllerRegistry(const WindowControllerRegistry&) = delete;
  WindowControllerRegistry& operator=(const WindowControllerRegistry&) = delete;

  // The entry's window, made on first read.
  QWidget* controller(Entry entry);
  // Whether the entry's window has been made.
  bool isMade(Entry entry) const;

  QWidget* mainWindowController() { return controller(Entry::main); }
  QWidget* aboutWindowController() { return controller(Entry::about); }
  QWidget* settingWindowController() { return controller(Entry::setting); }
  QWidget* feedbackWindowController() { return controller(Entry::feedback); }
  QWidget* updateWindowController() { return controller(Entry::update); }
  QWidget* updateSuccessWindowController() { return controller(Entry::updateSuccess); }
  QWidget* ensureCloseWindowController() { return controller(Entry::ensureClose); }
  QWidget* settingGuide1WindowController() { return controller(Entry::settingGuide1); }
  QWidget* settingGuide2WindowController() { return controller(Entry::settingGuide2); }
  QWidget* updateFaildWindowController() { return controller(Entry::updateFaild); }

 private:
  const vc::kit::Storyboard& storyboard_;
  std::array<std::unique_ptr<QWidget>, kEntryCount> windows_;
  std::array<bool, kEntryCount> reported_{};
};
