// The key finder's online panel on the web engine: the only source file
// that includes the engine's headers.
#include <QGuiApplication>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <unistd.h>

#include <cstdio>

#include "Shared/Defaults.h"
#include "Extension/Localize.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerKeyFinderWebView.h"

namespace {

constexpr int kTimeoutSeconds = 60;

// Why the engine cannot run here, or "". The browser's sandbox refuses an
// administrator unless it was switched off for the engine; without a
// display the engine has nowhere to draw.
QString unavailable() {
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("minimal")) return localize("The web page needs a display.");
  const bool noSandbox = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") ||
                         qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox"));
  if (::geteuid() == 0 && !noSandbox) return localize("The web page cannot open while the application runs as root.");
  return {};
}

class WebEngineKeyFinderView final : public BitLockerKeyFinderWebView {
 public:
  WebEngineKeyFinderView(QWidget* parent, QString site) : BitLockerKeyFinderWebView(parent), site_(std::move(site)) {}
  // The engine wants the page gone before its profile.
  ~WebEngineKeyFinderView() override {
    delete view_;
    delete page_;
    delete profile_;
  }

  void loadWeb() override {
    if (!ensureEngine()) return;
    const QString address = pageAddress(site_);
    if (address.isEmpty()) return;
    view_->load(QUrl(address));
  }

 private:
  bool ensureEngine() {
    if (view_) return true;
    const QString reason = unavailable();
    if (!reason.isEmpty()) {
      if (auto* d = delegate()) d->webPageFailed(reason);
      return false;
    }
    // Off the record: the website data lives in memory with this view.
    profile_ = new QWebEngineProfile(this);
    auto* page = page_ = new QWebEnginePage(profile_, this);
    view_ = new QWebEngineView(this);
    view_->setPage(page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) { didFinishNavigation(ok); });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
              if (status == QWebEnginePage::NormalTerminationStatus) return;
              if (auto* d = delegate()) d->webPageFailed(localize("The web page stopped unexpectedly."));
            });
    return true;
  }

  void didFinishNavigation(bool ok) {
    const QString url = view_->page()->url().toString();
    std::printf("Web page loaded: %s\n", qPrintable(url));
    if (!ok || !isRecoveryKeyPage(url, site_)) return;
    QPointer<WebEngineKeyFinderView> self(this);
    view_->page()->runJavaScript(extractionScript(), [self](const QVariant& value) {
      if (!self) return;
      BitLockerKeyFinderWebViewDelegate* d = self->delegate();
      if (!d) return;
      const QVariantMap result = value.toMap();
      if (result.contains(QStringLiteral("error")) || !value.isValid()) {
        d->runJavaScriptError();
        return;
      }
      const QVariant text = result.value(QStringLiteral("text"));
      if (text.typeId() == QMetaType::QString) d->findRecoveryKey(text.toString());
    });
  }

  QString site_;
  QWebEngineProfile* profile_ = nullptr;
  QWebEnginePage* page_ = nullptr;
  QWebEngineView* view_ = nullptr;
};

}  // namespace

BitLockerKeyFinderWebView* makeBitLockerKeyFinderWebView(QWidget* parent, Defaults& defaults) {
  return new WebEngineKeyFinderView(parent, defaults.get(DefaultsKeys::bitLockerAccountSite));
}
