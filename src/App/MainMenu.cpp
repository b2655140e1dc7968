/*
 * Builds the menu bar and routes its items to the handlers in actions_. Each language item carries
 * its position and its on/off state as properties; setState() writes the state, and the click
 * handler restores the tick from it before passing the choice on. languageConnections_ holds the
 * live connections of those items and is empty while they are disabled. An event filter on the
 * whole application adds a second way to Quit's key.
 */
#include "App/MainMenu.h"

#include <QApplication>
#include <QKeyEvent>

#include "Shared/AppConstants.h"
#include "Shared/LanguageTable.h"
#include "Extension/FontExtension.h"

namespace {

constexpr const char* kTag = "vcTag";
constexpr const char* kState = "vcState";

// The language items' titles: each language in its own words.
const char* const kLanguageTitles[] = {"Deutsch",  "English", "Español", "Français", "Italiano",
                                       "Português", "한국어",  "日本語",  "繁體中文", "简体中文"};

}  // namespace

MainMenu::MainMenu(Actions actions, QObject* parent)
    : QObject(parent), actions_(std::move(actions)), bar_(new QMenuBar) {
  bar_->setObjectName(QStringLiteral("mainMenuBar"));
  // The bar lies over the window's own background: only its titles show.
  bar_->setNativeMenuBar(false);
  bar_->setFont(sfProFont(13));
  bar_->setStyleSheet(QStringLiteral("QMenuBar { background: transparent; color: %1; }"
                                     "QMenuBar::item { background: transparent; padding: 4px 8px; border-radius: 5px; }"
                                     "QMenuBar::item:selected, QMenuBar::item:pressed { background: %2; }")
                          .arg(QLatin1String(AppConstants::blackColorHex),
                               QLatin1String(AppConstants::sidebarCellSelectedBgHex)));
  appNameMenu = bar_->addMenu(QStringLiteral("Tarnwick Volcraft"));
  languageMenu = bar_->addMenu(QStringLiteral("Language"));
  helpMenu = bar_->addMenu(QStringLiteral("Help"));
  appNameMenuItem = appNameMenu->menuAction();
  languageMenuItem = languageMenu->menuAction();
  helpMenuItem = helpMenu->menuAction();

  aboutAppMenuItem = addItem(appNameMenu, "About Tarnwick Volcraft", actions_.aboutApp);
  checkUpdateMenuItem = addItem(appNameMenu, "Check for Updates", actions_.updateApp);
  appNameMenu->addSeparator();
  settingsMenuItem = addItem(appNameMenu, "Settings", actions_.settingApp);
  settingsMenuItem->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
  appNameMenu->addSeparator();
  quitAppMenuItem = addItem(appNameMenu, "Quit Tarnwick Volcraft", actions_.quitApp);
  // Ctrl+Q on every platform theme (some bind no key to the standard Quit).
  quitAppMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  // On the application object the filter sees events before the objects they are meant for,
  // whichever window they go to.
  qApp->installEventFilter(this);
  feedbackMenuItem = addItem(helpMenu, "Feedback", actions_.feedback);

  const auto& codes = languageCodes();
  for (size_t i = 0; i < codes.size(); ++i) {
    // Titles are picked by the code's position, so kLanguageTitles must keep the order of
    // languageCodes() and have an entry for each code. A new language needs a line in both.
    QAction* item = languageMenu->addAction(QString::fromUtf8(kLanguageTitles[i]));
    item->setCheckable(true);
    item->setProperty(kTag, int(i));
    item->setProperty(kState, false);
    languageItems_.push_back(item);
  }
  connectLanguageItems();
}

MainMenu::~MainMenu() {
  // The QPointer turns null when a window that took the bar has already deleted it, and a bar with
  // a parent is left to that parent.
  if (bar_ && !bar_->parent()) delete bar_.data();
}

QAction* MainMenu::addItem(QMenu* menu, const char* title, const std::function<void(QAction*)>& action) {
  QAction* item = menu->addAction(QString::fromUtf8(title));
  // The handler is copied into the connection. An empty one leaves an item that can be chosen but
  // does nothing.
  connect(item, &QAction::triggered, this, [item, action] {
    if (action) action(item);
  });
  return item;
}

bool MainMenu::eventFilter(QObject* watched, QEvent* event) {
  // At the window, before the window hands the key to a part: a cover over
  // that part cannot keep it, and the part sees it once at most.
  if (event->type() != QEvent::KeyPress || !watched->isWindowType() || !quitAppMenuItem) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // A held key repeats, and only its first press counts. Key and modifiers must both match, so
  // Ctrl+Shift+Q passes on.
  if (key->isAutoRepeat() || QKeySequence(key->keyCombination()) != quitAppMenuItem->shortcut()) return false;
  // With Quit disabled the key is not consumed and goes on to the window.
  if (!quitAppMenuItem->isEnabled()) return false;
  quitAppMenuItem->trigger();
  return true;
}

// Null gives -1. An item without the tag gives 0, the same as the first language, so the result
// has meaning only for language items.
int MainMenu::tagOf(const QAction* item) { return item ? item->property(kTag).toInt() : -1; }

bool MainMenu::state(const QAction* item) const { return item && item->property(kState).toBool(); }

// Changes this one item only; the tick of the previously chosen language has to be cleared by a
// call of its own. setChecked() does not emit triggered, so changeLanguage does not run from here.
void MainMenu::setState(QAction* item, bool on) {
  if (!item) return;
  item->setProperty(kState, on);
  item->setChecked(on);
}

void MainMenu::connectLanguageItems() {
  for (QAction* item : languageItems_) {
    languageConnections_.push_back(connect(item, &QAction::triggered, this, [this, item] {
      // For example, clicking an item that is off makes Qt tick it, and this unticks it again
      // until setState() turns it on.
      item->setChecked(state(item));  // Qt toggled the tick; the state decides it
      if (actions_.changeLanguage) actions_.changeLanguage(item);
    }));
  }
}

void MainMenu::setLanguageItemsEnabled(bool enabled) {
  for (QAction* item : languageItems_) item->setEnabled(enabled);
  // Connecting only when the list is empty keeps a repeated enable from adding second connections,
  // which would run changeLanguage twice for one click.
  if (enabled && languageConnections_.empty()) connectLanguageItems();
  if (!enabled) {
    for (const auto& c : languageConnections_) disconnect(c);
    languageConnections_.clear();
  }
}
