/*
 * Lays out the new-version dialog at a fixed width and acts on its two buttons. Notes and version
 * are stored and shown at once, while the download address is only stored and gets checked when
 * Update is clicked. A resize runs layoutControls, which gives the notes whatever height remains
 * after kHeightBesidesNotes. Both buttons end in buttonClicked, which closes the window and clears
 * isAlertShowing.
 */
#include "ViewController/Update/Update/UpdateViewController.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

#include "Shared/AppConstants.h"
#include "Shared/Defaults.h"
#include "Extension/ApplicationExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "LogicalLayer/InfoLogModule/UpdateInfo.h"
#include "Tools/ConsoleLog.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "ViewController/Dialogs/DialogLook.h"
#include "ViewController/Dialogs/FormatText.h"
#include "ViewController/Update/ContentManager/ReleaseNotesDocument.h"
#include "ViewController/Update/Update/ReleaseNotesView.h"

namespace {

constexpr int kMargin = 20;
constexpr int kTitleTop = 28;
constexpr int kTitleHeight = 36;  // two lines of the bold title
constexpr int kVersionTop = 72;
constexpr int kVersionHeight = 16;
constexpr int kNotesTop = 100;
constexpr int kBottomMargin = 24;  // the buttons sit at the bottom; the rest of the 250 parts notes and buttons
constexpr int kButtonHeight = 32;
constexpr int kButtonSpacing = 8;

}  // namespace

// Rounds up so that a fractional height is not cut off: 120.3 gives 121 + 250 = 371. Notes above
// 350 reach the cap of 600 and have to scroll.
int UpdateViewController::dialogHeight(double notesHeight) {
  return std::min(int(std::ceil(notesHeight)) + kHeightBesidesNotes, kMaxHeight);
}

// Strict parsing rejects a malformed address instead of repairing it, and an empty one is invalid
// too, so an address that was not set opens nothing. User info is refused because a name before
// the @ can pass for the host.
bool UpdateViewController::isSecureDownloadAddress(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
         !url.host().isEmpty() && url.userInfo().isEmpty();
}

// contentBgView_ must stay declared before webView_ in the class: members are initialised in
// declaration order, and webView_ takes it as parent.
UpdateViewController::UpdateViewController(QWidget* parent)
    : ContentViewController(parent),
      titleLabel_(DialogLook::label(this, sfProBoldFont(13), DialogLook::color(AppConstants::blackColorHex),
                                    Qt::AlignHCenter)),
      versionLabel_(DialogLook::label(this, sfProFont(12), DialogLook::color(AppConstants::blackColorHex),
                                      Qt::AlignLeft)),
      contentBgView_(new vc::kit::View(this)),
      webView_(new ReleaseNotesView(contentBgView_)),
      updateButton_(DialogLook::primaryButton(this, sfProMediumFont(13), QStringLiteral("Update"))),
      laterButton_(DialogLook::secondaryButton(this, sfProFont(13), QStringLiteral("Later"))) {
  connect(updateButton_, &QAbstractButton::clicked, this, [this] { buttonClicked(updateButton_); });
  connect(laterButton_, &QAbstractButton::clicked, this, [this] { buttonClicked(laterButton_); });
  DialogLook::whiteBackground(this);
  titleLabel_->setWordWrap(true);
  setPreferredContentSize({kWidth, dialogHeight(58)});
  layoutControls();
  changeTextDisplay();
  observeLanguageChanges();
}

void UpdateViewController::resizeEvent(QResizeEvent* event) {
  ContentViewController::resizeEvent(event);
  layoutControls();
}

void UpdateViewController::layoutControls() {
  const int w = kWidth - 2 * kMargin;
  // At a height of 308 the notes get 58; below 250 they get 0 rather than a negative height.
  const int notesHeight = std::max(0, height() - kHeightBesidesNotes);
  titleLabel_->setGeometry(kMargin, kTitleTop, w, kTitleHeight);
  const int notesLeft = (kWidth - kNotesWidth) / 2;
  // The version line starts where the notes' text does.
  const int textLeft = notesLeft + int(ReleaseNotesDocument::kMargin);
  versionLabel_->setGeometry(textLeft, kVersionTop, kWidth - textLeft - kMargin, kVersionHeight);
  contentBgView_->setGeometry(notesLeft, kNotesTop, kNotesWidth, notesHeight);
  webView_->setGeometry(contentBgView_->rect());
  // Normally the second value wins and ties the buttons to the bottom edge: at a height of 308 it
  // is 308 - 24 - 64 - 8 = 212, against 158. Below a height of 196 the first wins and keeps the
  // buttons from climbing over the version line.
  const int first = std::max(kNotesTop + notesHeight, height() - kBottomMargin - 2 * kButtonHeight - kButtonSpacing);
  updateButton_->setGeometry(kMargin, first, w, kButtonHeight);
  laterButton_->setGeometry(kMargin, first + kButtonHeight + kButtonSpacing, w, kButtonHeight);
}

void UpdateViewController::setContentHTML(const QString& html) {
  contentHTML_ = html;
  webView_->setNotes(html);
}

void UpdateViewController::setVersionDesc(const QString& version) {
  versionDesc_ = version;
  versionLabel_->setText(versionText());
}

QString UpdateViewController::versionText() const {
  // A table whose "Version" holds no placeholder still shows the number.
  const QString format = localize("Version");
  // A bare "Version" with 2.1 gives "Version 2.1".
  return hasPlaceholder(format) ? formatText(format, {versionDesc_}) : format + QLatin1Char(' ') + versionDesc_;
}

void UpdateViewController::changeTextDisplay() {
  titleLabel_->setText(localize("A new version of Tarnwick Volcraft is available"));
  versionLabel_->setText(versionText());
  updateButton_->setCustomTitle(localize("Update"));
  laterButton_->setCustomTitle(localize("Later"));
}

void UpdateViewController::buttonClicked(QAbstractButton* sender) {
  if (sender == updateButton_) {
    UpdateInfo::sendClickUpdateNow();
    if (isSecureDownloadAddress(downloadURL_)) {
      Application::openBrower(downloadURL_);
    } else {
      ConsoleLog::info(QStringLiteral("The download address is not an https address; nothing opened"));
    }
    closeWindow();
  } else if (sender == laterButton_) {
    UpdateInfo::sendClickRemindLater();
    closeWindow();
  }
  // Reached for both buttons, also when the address was refused.
  Defaults::standard().set(DefaultsKeys::isAlertShowing, false);
}
