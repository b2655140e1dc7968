// MainMenu: the application's menus - the application menu (About, Check for
// Updates, Settings, Quit), the Language menu with one item per interface
// language and the Help menu (Feedback) - with the outlets the application
// delegate re-titles and switches.
//
// Language items: one per code of languageCodes(), in that order, tagged
// with the code's position. An item's state (the tick of the current
// language) is kept by the menu, not by Qt's check toggle, so choosing the
// ticked item finds it still on. Disabling the items also disconnects them
// from their action; enabling connects them again.
//
// The menu bar belongs to no window until the delegate places it in the main
// window; a bar that no window took is deleted with the menu.
//
// Quit's key (Ctrl+Q) takes the road of the Quit item from every window of
// the application: also while a sheet holds the main window, while a cover
// lies over the part that has the focus, and when no window is active (no
// window manager handed the focus back after a window closed). A key press
// the item's own shortcut has not taken is caught where it reaches a window.
//
// Threads: main thread only.
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class MainMenu : public QObject {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void(QAction*)> aboutApp, updateApp, settingApp, quitApp, feedback;
    std::function<void(QAction*)> changeLanguage;
  };

  explicit MainMenu(Actions actions, QObject* parent = nullptr);
  ~MainMenu() override;

  QMenuBar* menuBar() const { return bar_.data(); }

  // The outlets.
  QAction* appNameMenuItem = nullptr;
  QAction* languageMenuItem = nullptr;
  QAction* helpMenuItem = nullptr;
  QAction* aboutAppMenuItem = nullptr;
  QAction* checkUpdateMenuItem = nullptr;
  QAction* settingsMenuItem = nullptr;
  QAction* quitAppMenuItem = nullptr;
  QAction* feedbackMenuItem = nullptr;
  QMenu* appNameMenu = nullptr;
  QMenu* languageMenu = nullptr;
  QMenu* helpMenu = nullptr;

  const std::vector<QAction*>& languageItems() const { return languageItems_; }
  static int tagOf(const QAction* item);
  bool state(const QAction* item) const;
  void setState(QAction* item, bool on);
  // Enabled items are connected to changeLanguage; disabled ones to nothing.
  void setLanguageItemsEnabled(bool enabled);
  bool languageItemsConnected() const { return !languageConnections_.empty(); }

 private:
  QAction* addItem(QMenu* menu, const char* title, const std::function<void(QAction*)>& action);
  bool eventFilter(QObject* watched, QEvent* event) override;
  void connectLanguageItems();

  Actions actions_;
  QPointer<QMenuBar> bar_;
  std::vector<QAction*> languageItems_;
  std::vector<QMetaObject::Connection> languageConnections_;
};
