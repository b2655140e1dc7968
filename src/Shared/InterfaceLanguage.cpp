/*
 * Stores the chosen interface language in the defaults and carries the news of a switch to the
 * screens. select writes both defaults before it posts, so an observer that calls currentCode on
 * them in its callback already gets the new code.
 */
#include "Shared/InterfaceLanguage.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include "Shared/Defaults.h"
#include "Shared/LanguageTable.h"
#include "Shared/NotificationNames.h"
#include "Kit/QtMainQueue.h"

namespace InterfaceLanguage {

QString currentCode(const Defaults& defaults) { return defaults.get(DefaultsKeys::currentLanguageCode); }

bool select(int index, Defaults& defaults, vc::NotificationCenter& center) {
  const auto& codes = languageCodes();
  // With ten codes, 0 to 9 pass; -1 and 10 are refused before anything is written.
  if (index < 0 || size_t(index) >= codes.size()) return false;
  defaults.set(DefaultsKeys::currentLanguageCode, codes[size_t(index)]);
  defaults.set(DefaultsKeys::currentLanguageIndex, int64_t(index));
  center.post(NotificationName::languageChanged);
  return true;
}

vc::ObserverToken observeChanges(QObject* screen, std::function<void()> retitle) {
  QPointer<QObject> self(screen);
  return vc::NotificationCenter::defaultCenter().addObserver(
      NotificationName::languageChanged, [self, retitle = std::move(retitle)](const vc::Notification&) {
        // The language menu posts on the main thread; a post from anywhere
        // else is brought there first, and `self` is only looked at there.
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
          if (self) retitle();
        } else {
          // The screen may be destroyed before this runs, so self is tested again then.
          vc::kit::postToApplication([self, retitle] {
            if (self) retitle();
          });
        }
      });
}

}  // namespace InterfaceLanguage
