/*
 * Computes the shared values that cannot be compile-time constants: colours parsed from hex texts,
 * the translated exit text, the year and the screen measures. Except for the text, they rest on
 * function-local statics, so the first caller computes them and later changes of date or screen go
 * unseen. The lists come back as references to those statics.
 */
#include "Shared/AppConstants.h"

#include <QDate>
#include <QGuiApplication>
#include <QScreen>

#include <initializer_list>

#include "Extension/Localize.h"

namespace AppConstants {

namespace {

// A text that Qt cannot parse becomes an invalid QColor in its place; the list keeps its length
// and order.
QList<QColor> colors(std::initializer_list<const char*> hexes) {
  QList<QColor> out;
  for (const char* hex : hexes) out << QColor::fromString(QLatin1String(hex));
  return out;
}

struct ScreenMeasures {
  double height = 0, visible = 0, statusBar = 0;
};

const ScreenMeasures& screenMeasures() {
  static const ScreenMeasures measures = [] {
    ScreenMeasures m;
    // qobject_cast gives null for a missing application and for a plain QCoreApplication, so
    // primaryScreen() is asked only under a GUI application. A first call before that one exists
    // fixes all measures at 0.
    QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen()
                                                                                    : nullptr;
    if (!screen) return m;
    m.height = screen->geometry().height();
    m.visible = screen->availableGeometry().height();
    m.statusBar = screen->availableGeometry().top() - screen->geometry().top();
    return m;
  }();
  return measures;
}

}  // namespace

QString quitAppTips() { return localize(QString::fromLatin1(quitAppTipsEnglish)); }

int64_t currentYear() {
  static const int64_t year = QDate::currentDate().year();
  return year;
}

double screenHeight() { return screenMeasures().height; }
double visibleScreenHeight() { return screenMeasures().visible; }
double statusBarHeight() { return screenMeasures().statusBar; }
// What is left below the usable area: with a height of 1080, 1000 usable and a top inset of 30,
// this gives 50.
double dockHeight() { return screenHeight() - visibleScreenHeight() - statusBarHeight(); }

const QList<QColor>& diskBarViewColors() {
  static const QList<QColor> list = colors({"#18AEF8", "#F7B219", "#52BA29", "#2983EF", "#A66BE2", "#F34F45",
                                            "#FF8800", "#00C4B9", "#E648A9", "#714FE2"});
  return list;
}

const QList<QColor>& volumeBarViewColors2() {
  static const QList<QColor> list = colors({"#18AEF8", "#D1D1D0"});
  return list;
}

const QList<QColor>& volumeBarViewColors3() {
  static const QList<QColor> list = colors({"#18AEF8", "#8F8F8F", "#D1D1D0"});
  return list;
}

const QList<QColor>& bitLockerBarViewColors() {
  static const QList<QColor> list = colors({"#D1D1D0", "#FFFFFF"});
  return list;
}

const QList<QColor>& treeMapViewColors() {
  static const QList<QColor> list = colors({"#D9F1FF", "#D9E5FF", "#FFF3E7", "#E5DCFE", "#D9F4E6", "#FFE6FC",
                                            "#FDE7E7", "#E1F1F2", "#FFF5DA", "#EEEEEE"});
  return list;
}

}  // namespace AppConstants
