// BitLockerKeyFinderWebView: the key finder page's online panel, where the
// user signs in to the account site and the recovery keys of the account's
// devices are read off its recovery-key page. The web engine's view is made
// only by makeBitLockerKeyFinderWebView(), so that only one source file of
// the application sees the engine's headers.
//
// Results go to the delegate on the main thread: findRecoveryKey() with the
// texts of the page's key elements joined by kSeparator (empty when the
// page holds none), runJavaScriptError() when the script failed, or
// webPageFailed() when the engine cannot show pages at all.
//
// Threads: main thread only.
#pragma once

#include <QPointer>
#include <QString>

#include "Kit/View.h"

class BitLockerKeyFinderWebViewDelegate {
 public:
  virtual ~BitLockerKeyFinderWebViewDelegate() = default;
  virtual void runJavaScriptError() = 0;
  virtual void findRecoveryKey(const QString& recoveryKey) = 0;
  // `reason`: why, for the user.
  virtual void webPageFailed(const QString& reason) = 0;
};

class BitLockerKeyFinderWebView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr const char* kSeparator = "__++__&&__";

  explicit BitLockerKeyFinderWebView(QWidget* parent = nullptr);

  // Held weakly: `delegate` must be a QObject as well.
  template <class T>
  void setDelegate(T* delegate) {
    delegate_ = delegate;
    delegateObject_ = delegate;
  }
  BitLockerKeyFinderWebViewDelegate* delegate() const { return delegateObject_ ? delegate_ : nullptr; }

  // Starts a fresh load of the recovery-key page; a load still running is
  // superseded.
  virtual void loadWeb() = 0;
  // The recovery-key page of the site at `site` ("scheme://host[:port]"):
  // "SITE/devices/recoverykey"; empty when `site` is no such address.
  static QString pageAddress(const QString& site);
  // Whether the extraction runs on a page at `url`: its address begins
  // with the page address followed by "?refd=" and the site's host.
  static bool isRecoveryKeyPage(const QString& url, const QString& site);
  // The script whose value is the result text.
  static QString extractionScript();

 private:
  BitLockerKeyFinderWebViewDelegate* delegate_ = nullptr;
  QPointer<QObject> delegateObject_;
};

class Defaults;
// The engine's view. It keeps its website data in a profile of its own that
// lives only in memory, so each key finder starts signed out and nothing of
// the user's is read or left behind. The account site is the setting
// "bitLockerAccountSite" ("scheme://host[:port]").
// Where the engine cannot start, the view reports webPageFailed() on load.
BitLockerKeyFinderWebView* makeBitLockerKeyFinderWebView(QWidget* parent, Defaults& defaults);
