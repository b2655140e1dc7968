// The key finder page of the BitLocker pop-up in each of its states, when
// unlocking and when turning BitLocker off; its volume list open; the copy
// bubble; and the online page over an account site on the loopback.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <fstream>

#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "DemoMachine.h"
#include "GalleryLanguage.h"
#include "GalleryRegistry.h"
#include "Kit/Simulate.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "View/BorderButton.h"
#include "View/HoverButton.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerKeyFinderPanels.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerKeyFinderViewController.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerPopWinContainerViewController.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceBitLockerManager.h"

namespace {

using S = BitLockerKeyFinderState;
// One identifier ties the fixtures together: it names the .BEK file, stands in both volumes'
// bitLockerVolumeID and in the request's recoveryID, and its first eight characters open the
// online answer. Change it here and all of them stay in step.
const std::string kId = "294BC732-F82F-404C-A2CE-D1094ED59506";
// Eight groups of six digits, each group a multiple of 11, which is the form of a BitLocker
// recovery key. The account site's page does not contain it; foundOnline() hands it to the page
// directly.
const QString kKey = QStringLiteral("363770-230505-096371-652674-567006-579150-291038-408111");

// Every mount succeeds at once.
class MountsAtOnce : public EntranceBitLockerManager {
 public:
  int64_t verifyPassword(const EntranceBitLockerRequest&) override { return -0x1030002; }
  int64_t verifyRecoveryKey(const EntranceBitLockerRequest&) override { return -0x1030003; }
  bool mountNFS() override { return false; }
  // The callback runs before this returns, on the caller's stack, so a click on the unlock button
  // has its answer by the time the click is over.
  bool mountNFS(const EntranceBitLockerRequest&, UnmountCallback callback) override {
    callback(0, 1, 100, 0);
    return true;
  }
  bool unmountNFS(const EntranceBitLockerRequest&, UnmountCallback) override { return false; }
  void updateCache() override {}
  SheetViewController* makeCredentialPopup(bool) override { return nullptr; }
};

// A blank online panel for the states that do not show it.
class NoWeb : public BitLockerKeyFinderWebView {
 public:
  using BitLockerKeyFinderWebView::BitLockerKeyFinderWebView;
  void loadWeb() override {}
};

// The account site: one page that lists a device's recovery key.
class AccountSite : public QTcpServer {
 public:
  AccountSite() {
    // No port is given, so the system picks a free one. Listening has to start in the constructor,
    // because Shared reads serverPort() right after its members are built.
    listen(QHostAddress::LocalHost);
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = nextPendingConnection()) {
        // The request is read and dropped, so whatever path is asked for gets the same page. The
        // socket is also the connection's context, which ends the handler together with the
        // socket.
        connect(socket, &QTcpSocket::readyRead, socket, [socket] {
          socket->readAll();
          const QByteArray body =
              "<html><body style=\"font-family: sans-serif; margin: 24px\"><h2>Sign in</h2>"
              "<p>Sign in to your account to see the BitLocker recovery keys of your devices.</p>"
              "<input placeholder=\"Email, phone, or Skype\" style=\"width: 320px; padding: 6px\">"
              "</body></html>";
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\n\r\n" + body);
          // Qt closes the connection only after the pending bytes are written, so the answer above
          // is not cut short.
          socket->disconnectFromHost();
        });
      }
    });
  }
};

struct Shared {
  Shared() {
    // A stick whose folder holds the volume's key file, and the locked
    // volume. The stick lies in the demo machine's Volumes, so the page shows
    // the key file's path as the Mac sees it.
    const QString machine = demoMachine().isEmpty() ? folder.path() : qEnvironmentVariable("MACSIM_ROOT");
    const QString keys = machine + QStringLiteral("/Volumes/KEYS/Backup");
    QDir().mkpath(keys);
    keyFile = keys + QStringLiteral("/") + QString::fromStdString(kId) + QStringLiteral(".BEK");
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before a search can start.
    std::ofstream(keyFile.toStdString()) << "key";
    UIDiskEntry stick;
    stick.diskIdentifier = "disk4";
    stick.diskName = "USB Disk";
    stick.isExternal = true;
    UIVolumeEntry locked;
    locked.diskIdentifier = "disk4s1";
    locked.volumeName = "Data";
    locked.totalSize = 32000000000;
    locked.filesystemName = "BitLocker";
    // Gives {"recovery_passphrase":["<kId>"]}, a JSON list with a single identifier.
    locked.bitLockerVolumeID = R"({"recovery_passphrase":[")" + kId + R"("]})";
    stick.pArrVolume = {locked};
    // Copied after the identifier is set, so the second volume carries the same one and differs
    // only in device, name and size.
    UIVolumeEntry other = locked;
    other.diskIdentifier = "disk4s2";
    other.volumeName = "Backup";
    other.totalSize = 16000000000;
    stick.pArrVolume.push_back(other);
    // The search reaches the key file through this disk: its only volume is mounted at
    // Volumes/KEYS, and the file lies one folder further down, in Backup.
    UIDiskEntry carrier;
    carrier.isExternal = true;
    carrier.pArrVolume.push_back(UIVolumeEntry{});
    carrier.pArrVolume.back().mountPoint = (machine + QStringLiteral("/Volumes/KEYS")).toStdString();
    disks = {stick, carrier};
    defaults.set(DefaultsKeys::bitLockerAccountSite, QStringLiteral("http://127.0.0.1:%1").arg(site.serverPort()));
  }
  QTemporaryDir folder;
  QString keyFile;
  std::vector<UIDiskEntry> disks;
  AccountSite site;
  vc::NotificationCenter center;
  // The order of declaration matters from here on: defaults is built over store, and language and
  // presenter over defaults. Destruction runs the other way round, so none of them outlives what
  // it refers to.
  vc::UserDefaults store{nullptr};
  Defaults defaults{store};
  GalleryLanguage language{defaults};
  SheetPresenter presenter{defaults};
};

// Built on the first call. Registering the pages only stores lambdas, so no socket is opened and
// no file written until a page is made; after that the pages share one set.
Shared& shared() {
  static Shared s;
  return s;
}

// Runs the event loop for the whole time, even when nothing is pending, so that timers and
// repaints due within it take place.
void settle(int ms = 50) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Gives up silently after 10 seconds; the caller then goes on in whatever state the page has
// reached.
template <class F>
void waitFor(F done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

std::unique_ptr<QWidget> keyFinder(bool unlock, bool realWeb = false) {
  auto manager = std::make_shared<MountsAtOnce>();
  auto request = std::make_shared<EntranceBitLockerRequest>();
  request->volume = "Data";
  request->volumeID = "/dev/disk4s1";
  request->recoveryID = {kId};
  manager->setCurrentVolumeData(request);
  BitLockerPopupServices services;
  services.manager = manager;
  services.center = &shared().center;
  services.defaults = &shared().defaults;
  services.presenter = &shared().presenter;
  services.disks = [] { return shared().disks; };
  // Set only for the pages that do not need the real panel, and before the services are moved into
  // the pop-up below.
  if (!realWeb) services.makeWebView = [](QWidget* parent) { return new NoWeb(parent); };
  auto popup = std::make_unique<BitLockerPopWinContainerViewController>(std::move(services), unlock);
  popup->transitionViewController(0, 2);
  return popup;
}

// The cast is unchecked: w must be a widget that keyFinder() made.
BitLockerKeyFinderViewController& page(QWidget& w) {
  return *static_cast<BitLockerPopWinContainerViewController&>(w).keyFinderView();
}

// Forces the state without running a search, so nothing has been found behind it.
void show(QWidget& w, S state) {
  page(w).setStatus(state);
  settle();
}

// Takes the real path: the click starts a search that has to come upon the .BEK file Shared wrote,
// and the wait ends once the page reports success.
void found(QWidget& w) {
  vc::kit::Simulate::click(page(w).findButton());
  waitFor([&] { return page(w).status() == S::findSuccess; });
  settle();
}

// Passes the text in the form "294BC732", separator, key, so the result appears without a web
// engine and works with NoWeb.
void foundOnline(QWidget& w) {
  page(w).findRecoveryKey(QString::fromStdString(kId.substr(0, 8)) +
                          QString::fromLatin1(BitLockerKeyFinderWebView::kSeparator) + kKey);
  settle();
}

// Needs found() or foundOnline() first. A short settle is enough, since MountsAtOnce answers
// within the click.
void unlocked(QWidget& w) {
  vc::kit::Simulate::click(page(w).unlockItButton());
  settle();
}

}  // namespace

static GalleryRegistration bitLockerKeyFinder([](GalleryRegistry& r) {
  for (bool unlock : {true, false}) {
    const QString mode = unlock ? QStringLiteral("unlock-") : QStringLiteral("turnoff-");
    // Captures unlock by value, because the registry keeps the lambda beyond this turn of the
    // loop.
    auto make = [unlock] { return keyFinder(unlock); };
    r.add("bitlocker/KeyFinder/" + mode + "ready", make, [](QWidget& w) { show(w, S::ready); });
    r.add("bitlocker/KeyFinder/" + mode + "finding", make, [](QWidget& w) { show(w, S::finding); });
    r.add("bitlocker/KeyFinder/" + mode + "findSuccess", make, found);
    r.add("bitlocker/KeyFinder/" + mode + "webSuccess", make, foundOnline);
    r.add("bitlocker/KeyFinder/" + mode + "failed", make, [](QWidget& w) { show(w, S::failed); });
    r.add("bitlocker/KeyFinder/" + mode + "webFinding", [unlock] { return keyFinder(unlock, true); },
          [](QWidget& w) {
            show(w, S::webFinding);
            settle(3000);  // the engine starts and loads the account site
          });
  }
  // Only an unlock reaches the two success states and offers other volumes.
  r.add("bitlocker/KeyFinder/unlock-findUnlockSuccess", [] { return keyFinder(true); },
        [](QWidget& w) {
          found(w);
          unlocked(w);
        });
  r.add("bitlocker/KeyFinder/unlock-webUnlockSuccess", [] { return keyFinder(true); },
        [](QWidget& w) {
          foundOnline(w);
          unlocked(w);
        });
  r.add("bitlocker/KeyFinder/unlock-volume-list", [] { return keyFinder(true); },
        [](QWidget& w) {
          settle();
          vc::kit::Simulate::click(page(w).comboboxButton());
        });
  r.add("bitlocker/KeyFinder/unlock-webSuccess-copied", [] { return keyFinder(true); },
        [](QWidget& w) {
          foundOnline(w);
          // The copy button belongs to the online success view, so foundOnline() has to come
          // first.
          vc::kit::Simulate::click(page(w).webSuccessView()->copyButton());
        });
});
