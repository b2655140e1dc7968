/*
 * Builds the credential page of the pop-up and runs the check behind its "Yes" button. One class
 * serves both the password and the recovery key, and kind_ picks the wording, the picture, the
 * jump targets and the verify call. A check starts on the main thread, where the credential is
 * stored on the current request and then copied; a worker verifies the copy and posts the code
 * back to finishCheck(). From there the page closes and hands over to the mount or the turn-off
 * wizard, closes because the volume is gone, or becomes usable again. checking_ and the disabled
 * controls span that whole round trip, so checks do not overlap.
 */
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerCredentialPage.h"

#include <QFileInfo>
#include <QLabel>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Shared/AppConstants.h"
#include "Shared/NotificationNames.h"
#include "Shared/StepJump.h"
#include "Extension/ApplicationExtension.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Kit/Bundle.h"
#include "Kit/Scheduler.h"
#include "Platform/Dispatch.h"
#include "Tools/TextHelper.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "View/HoverButton.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerUnderlinedButton.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerPopWinContainerViewController.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/CredentialTextFields.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/PasswordEyeButton.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/PasswordViewController.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceBitLockerManager.h"

namespace {

// Goes through localize() before it is opened, so the address doubles as a lookup key; editing it
// here means editing any language table that lists it.
constexpr const char* kHelpArticle =
    "https://support.microsoft.com/en-us/windows/find-your-bitlocker-recovery-key-6b71ad27-0b89-ea08-f143-056f5ab347d6";

QColor hex(const char* text) { return QColor(colorWithHex(text)); }

// Rounds up, so a title measured at 71.2 gets 72 pixels and its last letter is not cut off.
int textWidth(const QString& text, const QFont& font) { return int(std::ceil(TextHelper::widthOfString(text, font))); }

}  // namespace

// The order matters: bRecoveryKey is set before setUI() first asks passVC_ for its view, and
// resize() comes before it because the layout is worked out from width() and height(). The
// container is kept by reference and has to outlive the page.
BitLockerCredentialPage::BitLockerCredentialPage(Kind kind, BitLockerPopWinContainerViewController& container)
    : vc::kit::View(&container), kind_(kind), container_(container), passVC_(new PasswordViewController(this)) {
  passVC_->bRecoveryKey = kind == Kind::recoveryKey;
  layer().setBackgroundColor(QColor(Qt::white));
  resize(BitLockerPopWinContainerViewController::kWidth, BitLockerPopWinContainerViewController::kHeight);
  setUI();
}

BitLockerCredentialPage::~BitLockerCredentialPage() = default;

// Places the widgets from the top down and then from the bottom right corner. Many positions are
// derived from a widget placed earlier, so moving a block means checking which geometry it reads.
void BitLockerCredentialPage::setUI() {
  const bool recovery = kind_ == Kind::recoveryKey;
  const vc::kit::Bundle& bundle = vc::kit::Bundle::main();
  const QColor text = hex(AppConstants::blackColorHex);
  using vc::kit::Bundle;

  closeButton_ = new HoverButton(bundle.image(QStringLiteral("icon_system_close_normal"), QSize(24, 24)),
                                 bundle.image(QStringLiteral("icon_system_close_hover"), QSize(24, 24)),
                                 bundle.image(QStringLiteral("icon_system_close_pressed"), QSize(24, 24)), this);
  closeButton_->setGeometry(8, 8, 12, 12);
  connect(closeButton_, &QAbstractButton::clicked, this, &BitLockerCredentialPage::closeButtonClicked);

  image_ = new QLabel(this);
  image_->setGeometry(27, 44, 59, 56);
  const QString picture = recovery ? QStringLiteral("icon_bitlocker_recoverykey") : QStringLiteral("icon_bitlocker_password");
  // Loaded at twice the label's 59 by 56 and marked with a pixel ratio of 2, so 118 by 112 pixels
  // fill the label exactly and stay sharp on high-density screens.
  QImage img = bundle.image(picture, QSize(118, 112));
  img.setDevicePixelRatio(2.0);
  image_->setPixmap(QPixmap::fromImage(img));

  titleLabel_ = new QLabel(this);
  titleLabel_->setFont(sfProFont(13));
  titleLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(text.name()));
  titleLabel_->setAlignment(Qt::AlignCenter);
  titleLabel_->setGeometry(16, 8, width() - 32, 16);

  tipLabel_ = new QLabel(localize(recovery ? "Please enter your recovery key to browse this drive."
                                           : "Enter your password to browse this drive."),
                         this);
  tipLabel_->setFont(sfProBoldFont(16));
  tipLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(text.name()));
  // QRect::right() is the last pixel inside the rectangle, hence the + 1: 27 + 59 - 1 = 85, plus 1
  // and a gap of 13, gives 99. The tip, the entry and both links share this left edge.
  const int tipLeft = image_->geometry().right() + 1 + 13;
  tipLabel_->setGeometry(tipLeft, titleLabel_->y() + 15 + 37, width() - 16 - tipLeft, 19);

  passView_ = new QWidget(this);
  passView_->setGeometry(tipLeft, tipLabel_->y() + 19 + 37, width() - 24 - tipLeft, PasswordViewController::kHeight);
  vc::kit::View* entry = passVC_->view();
  // Qt hides a widget when its parent changes, so the show() below is needed for the entry to
  // appear.
  entry->setParent(passView_);
  entry->setGeometry(passView_->rect());
  entry->show();

  underlinedButton_ = new BitLockerUnderlinedButton(this);
  underlinedButton_->setCustomTitle(localize(recovery ? "Use password" : "Use the recovery key"));
  underlinedButton_->setTitleFont(sfProFont(12));
  underlinedButton_->setNormalTitleColor(text);
  underlinedButton_->setHighlightTitleColor(text);
  // Only as wide as its title, so the empty space to its right does not react to clicks.
  underlinedButton_->setGeometry(tipLeft, passView_->y() + PasswordViewController::kHeight + 12,
                                 textWidth(underlinedButton_->customTitle(), underlinedButton_->titleFont()), 15);
  connect(underlinedButton_, &QAbstractButton::clicked, this, &BitLockerCredentialPage::underlinedButtonClicked);

  okButton_ = new HighLightButton(this);
  okButton_->setCustomTitle(localize("Yes"));
  applyPrimaryStyle(okButton_, sfProFont(13));
  okButton_->setGeometry(width() - 24 - 110, height() - 24 - 28, 110, 28);
  connect(okButton_, &QAbstractButton::clicked, this, &BitLockerCredentialPage::okButtonClicked);

  // "No" on the password page; on the recovery-key page the way on to the
  // key finder, as wide as its title and a margin.
  cancelButton_ = new BorderButton(this);
  cancelButton_->setCustomTitle(localize(recovery ? "Use Key Finder…" : "No"));
  // Without focus, a click here does not take the keyboard away from the entry.
  cancelButton_->setFocusPolicy(Qt::NoFocus);
  applySecondaryStyle(cancelButton_, sfProFont(13));
  // A recovery-key title measured at 86.3 gives 87 + 24 = 111; the password page uses 110, the
  // width of "Yes". The button grows to the left, as its right edge stays 10 before okButton_.
  const int cancelWidth = recovery ? textWidth(cancelButton_->customTitle().value_or(QString()), sfProFont(13)) + 24 : 110;
  cancelButton_->setGeometry(okButton_->x() - 10 - cancelWidth, okButton_->y(), cancelWidth, 28);
  connect(cancelButton_, &QAbstractButton::clicked, this, &BitLockerCredentialPage::cancelButtonClicked);

  howUseButton_ = new BitLockerUnderlinedButton(this);
  howUseButton_->setCustomTitle(localize("How to retrieve Recovery Key"));
  howUseButton_->setTitleFont(sfProFont(12));
  howUseButton_->setNormalTitleColor(hex("#057AFF"));
  howUseButton_->setHighlightTitleColor(hex("#057AFF"));
  howUseButton_->setGeometry(tipLeft, okButton_->y() + 6,
                             textWidth(howUseButton_->customTitle(), howUseButton_->titleFont()), 17);
  connect(howUseButton_, &QAbstractButton::clicked, this, &BitLockerCredentialPage::howUseButtonClicked);
}

// The volume's name is read on each showing, since the constructor leaves the title empty. A
// volume path ending in "/Disk" gives "Disk"; with no manager or no request the title is left as
// it was.
void BitLockerCredentialPage::viewWillAppear() {
  auto request = container_.services().manager ? container_.services().manager->currentVolumeData() : nullptr;
  if (request) {
    const QString name = QFileInfo(QString::fromStdString(request->volume)).fileName();
    titleLabel_->setText(localize("BitLocker  %@").replace(QStringLiteral("%@"), name));
  }
  passVC_->currentBecomeFirstResponder();
}

// --- actions ---------------------------------------------------------------------

void BitLockerCredentialPage::okButtonClicked() {
  // Stops a second call while a check is under way, even one that does not come through the
  // disabled button. finishCheck() clears the flag.
  if (checking_) return;
  const QString text = passVC_->stringValue();
  if (text.isEmpty()) return;
  controlEnablde(false);
  checking_ = true;

  const BitLockerPopupServices& services = container_.services();
  std::shared_ptr<EntranceBitLockerManager> manager = services.manager;
  // This shared pointer travels with the check, so the code lands on the request that was checked
  // even if the manager's current one has changed by then.
  std::shared_ptr<EntranceBitLockerRequest> request = manager ? manager->currentVolumeData() : nullptr;
  const bool recovery = kind_ == Kind::recoveryKey;
  // The credential has to be set before the copy below is taken, or the worker would verify a
  // request without it.
  if (request) {
    if (recovery) request->setRecoveryKey(text.toStdString());
    else request->setPassWord(text.toStdString());
  }
  // The worker checks a copy: the request itself stays on the main thread.
  std::optional<EntranceBitLockerRequest> copy;
  if (request) copy = *request;
  auto post = hop_.poster();
  // Read here, on the main thread, so that the worker need not touch the container; the poster
  // above is taken early for the same reason. The worker only passes self along, and the page is
  // used in the posted closure.
  const bool unlock = container_.isUnlock();
  auto check = [manager, copy, recovery, post, request, unlock, self = this] {
    // Stays 0 when there is nothing to check. finishCheck() therefore tests the request as well as
    // the code, and a missing request is not taken for success.
    int64_t code = 0;
    if (manager && copy) code = recovery ? manager->verifyRecoveryKey(*copy) : manager->verifyPassword(*copy);
    post([self, request, code, unlock] { self->finishCheck(request, code, unlock); });
  };
  // A background runner in the services takes the place of the global queue; the check itself is
  // the same either way.
  if (services.background) services.background(std::move(check));
  else vc::Dispatch::global().async(std::move(check));
}

// Runs on the main thread with the request, code and mode captured by okButtonClicked(). It does
// not read the manager's current request again.
void BitLockerCredentialPage::finishCheck(std::shared_ptr<EntranceBitLockerRequest> request, int64_t code,
                                          bool unlock) {
  checking_ = false;
  if (request) request->errorId = code;
  const BitLockerPopupServices& services = container_.services();
  vc::kit::Scheduler& scheduler = container_.scheduler();
  // Copied to a local so that the delayed closure below can hold the center without going through
  // the page.
  vc::NotificationCenter* center = services.center;
  if (request && code == 0) {
    if (unlock) {
      center->post(NotificationName::bitLockerNFSMoutStart);
      closeWnd();
      // The delayed closure captures the manager and the request, not the page, because closeWnd()
      // has been called by the time it runs. The shared pointers keep both alive over the delay.
      std::shared_ptr<EntranceBitLockerManager> manager = services.manager;
      scheduler.after(kHandOverDelay, nullptr, [manager, request] {
        manager->mountNFS();
        request->clearCredentials();  // the mount task has its own copy now
      });
    } else {
      // Unlike the unlock branch, this one leaves the credential on the request. The jump is
      // posted before the mask once the delay is over.
      closeWnd();
      scheduler.after(kHandOverDelay, nullptr, [center] {
        postStepJump(NotificationName::bitLockerFunctionContainerPushVC, BitLockerStepType::BitLockerEntranceVC,
                     BitLockerStepType::BitLockerConfirmVC, *center);
        center->post(NotificationName::sideBarAddMaskView);
      });
    }
    return;
  }
  // Compares the magnitude, so the code matches whether it arrives as 0x1030006 or negated.
  if (std::llabs(code) == kVolumeGone) {
    if (request) request->clearCredentials();
    container_.endTask();
    closeWnd();
    return;
  }
  // Also reached with code 0 when there was no request. The credential stays on the request until
  // the next "Yes" overwrites it or the page is closed.
  controlEnablde(true);
}

// On the password page this is a plain close, with all its clearing; on the recovery-key page
// nothing is cleared, because the pop-up only moves on to another page.
void BitLockerCredentialPage::cancelButtonClicked() {
  std::puts("cancelButtonClicked");
  if (kind_ == Kind::password) {
    closeButtonClicked();
    return;
  }
  using P = BitLockerPopWindowStepType;
  postStepJump(NotificationName::bitLockerWindowJumpVC, P::BitLockerPopWindowRecoveryKeyVC,
               P::BitLockerPopWindowKeyFinderVC, *container_.services().center);
}

// The request is looked up and its credential cleared before the task is ended and the pop-up
// dismissed. The manager and the request may each be null; the rest still runs.
void BitLockerCredentialPage::closeButtonClicked() {
  if (auto manager = container_.services().manager) {
    if (auto request = manager->currentVolumeData()) request->clearCredentials();
  }
  container_.endTask();
  closeWnd();
}

void BitLockerCredentialPage::underlinedButtonClicked() {
  std::puts("underlinedButtonClicked");
  using P = BitLockerPopWindowStepType;
  const bool recovery = kind_ == Kind::recoveryKey;
  // The jump names the page being left first and the page to show second, so both have to follow
  // kind_.
  postStepJump(NotificationName::bitLockerWindowJumpVC,
               recovery ? P::BitLockerPopWindowRecoveryKeyVC : P::BitLockerPopWindowPasswordVC,
               recovery ? P::BitLockerPopWindowPasswordVC : P::BitLockerPopWindowRecoveryKeyVC,
               *container_.services().center);
}

void BitLockerCredentialPage::howUseButtonClicked() {
  const QString url = localize(kHelpArticle);
  // An opener in the services takes precedence over the application's own browser call.
  if (container_.services().openUrl) container_.services().openUrl(url);
  else Application::openBrower(url);
}

void BitLockerCredentialPage::closeWnd() { container_.dismissVC(); }

// Enabling is more than the reverse of disabling: it also returns the focus to the entry and
// shakes the window. It suits a rejected check, and a call with true for another reason would
// shake too.
void BitLockerCredentialPage::controlEnablde(bool enabled) {
  // Each control through its own type: the Kit's controls keep their own flag.
  closeButton_->setEnabled(enabled);
  okButton_->setEnabled(enabled);
  cancelButton_->setEnabled(enabled);
  underlinedButton_->setEnabled(enabled);
  howUseButton_->setEnabled(enabled);
  passVC_->passwordImageButton()->setEnabled(enabled);
  // Both text fields are switched, whichever of them is showing, so that the eye button cannot
  // bring up one in the wrong state.
  passVC_->passwordSecureTextField()->setEnabled(enabled);
  passVC_->passwordTextField()->setEnabled(enabled);
  if (enabled) {
    passVC_->currentBecomeFirstResponder();
    container_.shakeWindow(200);
  }
}
