#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerKeyFinderWebView.h"

#include <QUrl>

#include "Extension/ColorExtension.h"
#include "Kit/Layer.h"

BitLockerKeyFinderWebView::BitLockerKeyFinderWebView(QWidget* parent) : vc::kit::View(parent) {
  layer().setBackgroundColor(QColor(colorWithHex("#F3F8FA")));
  layer().setCornerRadius(8);
}

QString BitLockerKeyFinderWebView::pageAddress(const QString& site) {
  const QUrl url(site);
  if (!url.isValid() || url.host().isEmpty() || (url.scheme() != "https" && url.scheme() != "http")) return {};
  QUrl page;
  page.setScheme(url.scheme());
  page.setHost(url.host());
  page.setPort(url.port());
  page.setPath(QStringLiteral("/devices/recoverykey"));
  return page.toString();
}

bool BitLockerKeyFinderWebView::isRecoveryKeyPage(const QString& url, const QString& site) {
  const QString page = pageAddress(site);
  if (page.isEmpty()) return false;
  const QUrl s(site);
  const QString host = s.port() >= 0 ? QStringLiteral("%1:%2").arg(s.host()).arg(s.port()) : s.host();
  return url.startsWith(page + QStringLiteral("?refd=") + host);
}

// The texts of every element that shares the class of the first span whose
// text is a recovery key (eight groups of six digits), joined; "" without
// one. Errors come back as {error}, so the caller tells them from results.
QString BitLockerKeyFinderWebView::extractionScript() {
  return QStringLiteral(R"JS((function () {
  function isBlKey(str) { return /^\d{6}(?:-\d{6}){7}$/.test(str); }
  function getClassName() {
    var spans = document.querySelectorAll("span");
    for (var i = 0; i < spans.length; i++) {
      if (isBlKey(spans[i].innerText)) return spans[i].className;
    }
    return "";
  }
  function allKeys(className) {
    var keys = [];
    if (!className) return keys;
    var elements = document.getElementsByClassName(className);
    for (var i = 0; i < elements.length; i++) keys.push(elements[i].innerText);
    return keys;
  }
  try {
    return { text: allKeys(getClassName()).join("%1") };
  } catch (e) {
    return { error: String(e) };
  }
})())JS")
      .arg(QString::fromLatin1(kSeparator));
}
