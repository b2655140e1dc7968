// The BitLocker credential pop-up on its password and recovery-key pages -
// empty, typed, shown in clear, checking, after a wrong credential - and
// the eye button of its entry.
#include <QApplication>
#include <QElapsedTimer>

#include "Shared/Defaults.h"
#include "GalleryLanguage.h"
#include "GalleryRegistry.h"
#include "Kit/Simulate.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "View/HighLightButton.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerPopWinContainerViewController.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/CredentialTextFields.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/PasswordEyeButton.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/PasswordViewController.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceBitLockerManager.h"

namespace {

// Every check says "wrong password"; nothing else is asked here.
class WrongPassword : public EntranceBitLockerManager {
 public:
  // Neither check reads the request it is given, so whatever text a picture types leads to the
  // same result for that kind of credential.
  int64_t verifyPassword(const EntranceBitLockerRequest&) override { return -0x1030002; }
  int64_t verifyRecoveryKey(const EntranceBitLockerRequest&) override { return -0x1030003; }
  bool mountNFS() override { return false; }
  bool unmountNFS(const EntranceBitLockerRequest&, UnmountCallback) override { return false; }
  void updateCache() override {}
  // The pictures build the pop-up themselves in popup(), so this manager has none to offer.
  SheetViewController* makeCredentialPopup(bool) override { return nullptr; }
};

// The order of the members matters: they are built from top to bottom, defaults from store, then
// language and presenter from defaults. Moving a member above the one it is built from would hand
// its constructor an object that does not exist yet.
struct Shared {
  vc::NotificationCenter center;
  vc::UserDefaults store{nullptr};
  Defaults defaults{store};
  GalleryLanguage language{defaults};
  SheetPresenter presenter{defaults};
};

// The one instance is built on the first call and lives until the program ends, so the bare
// pointers popup() takes into it stay valid after popup() returns.
Shared& shared() {
  static Shared s;
  return s;
}

// Decides what becomes of the job a page hands to the background: never drops it, now runs it on
// the spot.
enum class Check { never, now };

// Each call makes its own manager and request, so no picture sees another's volume data. The
// centre, the settings and the presenter are the same for all the pop-ups.
std::unique_ptr<QWidget> popup(Check check = Check::never) {
  auto manager = std::make_shared<WrongPassword>();
  auto request = std::make_shared<EntranceBitLockerRequest>();
  request->volume = "Archive";
  request->volumeID = "/dev/disk4s1";
  manager->setCurrentVolumeData(request);
  BitLockerPopupServices services;
  services.manager = manager;
  services.center = &shared().center;
  services.defaults = &shared().defaults;
  services.presenter = &shared().presenter;
  // A dropped job brings no result, so after okButtonClicked the page stays as it looks while it
  // waits. The other branch runs the job before background returns, so no thread has to be waited
  // for.
  if (check == Check::never) services.background = [](std::function<void()>) {};
  else services.background = [](std::function<void()> job) { job(); };
  return std::make_unique<BitLockerPopWinContainerViewController>(std::move(services), true);
}

// The cast is not checked at run time: w must be a widget that popup() made, as it is in each
// entry that uses this.
BitLockerPopWinContainerViewController& asPopup(QWidget& w) {
  return static_cast<BitLockerPopWinContainerViewController&>(w);
}

void toRecoveryPage(QWidget& w) {
  asPopup(w).transitionViewController(0, 1);
  // The slide runs on the Qt scheduler: let it end.
  QElapsedTimer clock;
  // The view stands at x 0 when the slide has ended. The loop must process events, or the slide
  // would not move at all, and it gives up after 2000 ms so that a stalled slide cannot hang the
  // gallery.
  clock.start();
  while (asPopup(w).recoveryView()->x() != 0 && clock.elapsed() < 2000) QApplication::processEvents();
}

// Inserts one character at a time, as a keyboard would, so the field goes through every
// intermediate text: "not it" takes six inserts. The text is added at the cursor and does not
// replace what the field already holds.
void type(BitLockerCredentialPage* page, const QString& text) {
  QLineEdit* field = page->passVC()->passwordSecureTextField();
  for (const QChar c : text) field->insert(QString(c));
}

// The pointer then leaves: the eye shows the new state's picture.
void clickEye(BitLockerCredentialPage* page) {
  vc::kit::Simulate::click(page->passVC()->passwordImageButton());
  vc::kit::Simulate::leave(page->passVC()->passwordImageButton());
}

// Eight groups of six digits, 48 in all, with no separators: any grouping seen in a picture comes
// from the page. The groups all differ, so one shown out of place can be noticed.
const QString kRecovery = QStringLiteral("123456654321111111222222333333444444555555666666");

}  // namespace

// Builds no widget by itself: an entry gives a name, a function that makes the widget and, where
// the state needs it, a step that is applied to the finished widget.
static GalleryRegistration bitLockerPopup([](GalleryRegistry& r) {
  r.add("bitlocker/PopUp/password-empty", [] { return popup(); });
  r.add("bitlocker/PopUp/password-typed", [] { return popup(); },
        [](QWidget& w) { type(asPopup(w).passView(), QStringLiteral("correct horse")); });
  r.add("bitlocker/PopUp/password-shown", [] { return popup(); },
        [](QWidget& w) {
          type(asPopup(w).passView(), QStringLiteral("correct horse"));
          clickEye(asPopup(w).passView());
        });
  // With the default Check::never the click on OK starts a check that does not end, which holds
  // the page in its checking state.
  r.add("bitlocker/PopUp/password-checking", [] { return popup(); },
        [](QWidget& w) {
          type(asPopup(w).passView(), QStringLiteral("correct horse"));
          asPopup(w).passView()->okButtonClicked();
        });
  // Needs Check::now: with the default the job would be dropped and this would be one more picture
  // of the checking state.
  r.add("bitlocker/PopUp/password-wrong", [] { return popup(Check::now); },
        [](QWidget& w) {
          type(asPopup(w).passView(), QStringLiteral("not it"));
          asPopup(w).passView()->okButtonClicked();
        });
  r.add("bitlocker/PopUp/recoverykey-empty", [] { return popup(); }, toRecoveryPage);
  r.add("bitlocker/PopUp/recoverykey-typed", [] { return popup(); },
        [](QWidget& w) {
          toRecoveryPage(w);
          type(asPopup(w).recoveryView(), kRecovery);
        });
  // The slide has to be over before the typing and the click, so that the picture is not taken
  // half way between the pages.
  r.add("bitlocker/PopUp/recoverykey-shown", [] { return popup(); },
        [](QWidget& w) {
          toRecoveryPage(w);
          type(asPopup(w).recoveryView(), kRecovery);
          clickEye(asPopup(w).recoveryView());
        });
  r.add("bitlocker/PopUp/recoverykey-checking", [] { return popup(); },
        [](QWidget& w) {
          toRecoveryPage(w);
          type(asPopup(w).recoveryView(), kRecovery);
          asPopup(w).recoveryView()->okButtonClicked();
        });
  r.add("bitlocker/PasswordEyeButton/off", [] {
    auto b = std::unique_ptr<PasswordEyeButton>(PasswordEyeButton::withStandardImages());
    b->resize(20, 20);
    return b;
  });
  r.add("bitlocker/PasswordEyeButton/off-hover",
        [] {
          auto b = std::unique_ptr<PasswordEyeButton>(PasswordEyeButton::withStandardImages());
          b->resize(20, 20);
          return b;
        },
        [](QWidget& w) { vc::kit::Simulate::enter(&w); });
  // The button starts off and one click turns it on. The pointer then leaves, so that this picture
  // differs from the off one by the state alone and not by a hover.
  r.add("bitlocker/PasswordEyeButton/on",
        [] {
          auto b = std::unique_ptr<PasswordEyeButton>(PasswordEyeButton::withStandardImages());
          b->resize(20, 20);
          return b;
        },
        [](QWidget& w) {
          vc::kit::Simulate::click(&w);
          vc::kit::Simulate::leave(&w);
        });
});
