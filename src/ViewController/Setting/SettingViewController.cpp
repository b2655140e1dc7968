/*
 * Lays out the settings window at fixed positions and passes each click on to the SettingsModel.
 * The check boxes and the OK button all lead to buttonClicked(), which tells them apart by
 * pointer. changeTextDisplay() fills the window from the stored values each time it appears, and
 * language changes are observed only while it is shown. Since a check box click is stored at once,
 * closing has nothing left to save and only sends the report.
 */
#include "ViewController/Setting/SettingViewController.h"

#include <QSignalBlocker>

#include "Shared/AppConstants.h"
#include "Shared/Defaults.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "View/HighLightButton.h"
#include "ViewController/Dialogs/DialogLook.h"

namespace {

constexpr int kMargin = 40;
constexpr int kTitleTop = 14;
constexpr int kSectionTop = 52;
constexpr int kFirstBoxTop = 80;
constexpr int kBoxStep = 28;
constexpr int kBoxWidth = 240;
constexpr int kBoxHeight = 20;
// The boxes end at 40 + 240 = 280, so the failure text starts 10 pixels to their right, level with
// the first box.
constexpr int kFailureLeft = 290;
constexpr int kOkWidth = 96;
constexpr int kButtonHeight = 32;
constexpr int kBottom = 20;

}  // namespace

// `setStatusbar` is used only when `model` is null; a model passed in must already carry its own
// switch. The check boxes land at 80, 108 and 136.
SettingViewController::SettingViewController(std::unique_ptr<SettingsModel> model,
                                             std::function<void(bool)> setStatusbar, QWidget* parent)
    : ContentViewController(parent),
      model_(model ? std::move(model)
                   : std::make_unique<SettingsModel>(Defaults::standard(), SettingsModel::LoginItems::system(),
                                                     std::move(setStatusbar))),
      windowTitleLabel_(DialogLook::label(this, sfProMediumFont(13), DialogLook::color(AppConstants::blackColorHex),
                                          Qt::AlignHCenter)),
      sectionTitleLabel_(DialogLook::label(this, sfProMediumFont(13), DialogLook::color(AppConstants::blackColorHex),
                                           Qt::AlignLeft)),
      startupAtLoginButton_(checkBox(kFirstBoxTop)),
      showMenuBarButton_(checkBox(kFirstBoxTop + kBoxStep)),
      autoCheckUpdate_(checkBox(kFirstBoxTop + 2 * kBoxStep)),
      loginFailureLabel_(DialogLook::label(this, sfProFont(12), DialogLook::color(kFailureHex), Qt::AlignLeft)),
      okButton_(DialogLook::primaryButton(this, sfProMediumFont(13), QStringLiteral("OK"))) {
  connect(okButton_, &QAbstractButton::clicked, this, [this] { buttonClicked(okButton_); });
  DialogLook::whiteBackground(this);
  setPreferredContentSize({kWidth, kHeight});
  windowTitleLabel_->setGeometry(0, kTitleTop, kWidth, 18);
  sectionTitleLabel_->setGeometry(kMargin, kSectionTop, kBoxWidth, 18);
  loginFailureLabel_->setGeometry(kFailureLeft, kFirstBoxTop, kWidth - kFailureLeft - kMargin, kBoxHeight);
  loginFailureLabel_->hide();
  okButton_->setGeometry(kWidth - kMargin - kOkWidth, kHeight - kBottom - kButtonHeight, kOkWidth, kButtonHeight);
}

QCheckBox* SettingViewController::checkBox(int top) {
  auto* box = new QCheckBox(this);
  box->setFocusPolicy(Qt::NoFocus);
  box->setGeometry(kMargin, top, kBoxWidth, kBoxHeight);
  // clicked comes only from the user, not from setChecked(), and it comes after the box has
  // flipped, so isChecked() in buttonClicked() is already the wanted state.
  connect(box, &QAbstractButton::clicked, this, [this, box] { buttonClicked(box); });
  return box;
}

void SettingViewController::viewWillAppear() {
  changeTextDisplay();
  observeLanguageChanges();
}

void SettingViewController::viewWillDisappear() { stopObservingLanguageChanges(); }

void SettingViewController::setCheckBoxTitle(QCheckBox* box, const char* english) {
  box->setText(localize(english));
  box->setFont(sfProFont(13));
  DialogLook::setTextColor(box, DialogLook::color(AppConstants::grayColorHex));
  // The palette is read again after setTextColor() so that its change is kept while ButtonText
  // gets the same grey.
  QPalette p = box->palette();
  p.setColor(QPalette::ButtonText, DialogLook::color(AppConstants::grayColorHex));
  box->setPalette(p);
}

void SettingViewController::changeTextDisplay() {
  windowTitleLabel_->setText(localize("Settings"));
  sectionTitleLabel_->setText(localize("General"));
  // The boxes are set from the store, not from what they showed before, so a change made elsewhere
  // while the window was closed appears here.
  const SettingsModel::Values v = model_->values();
  const std::pair<QCheckBox*, bool> states[] = {
      {startupAtLoginButton_, v.startupAtLogin}, {showMenuBarButton_, v.showMenuBarIcon}, {autoCheckUpdate_, v.autoCheckUpdate}};
  for (auto [box, on] : states) {
    // Keeps setChecked() from emitting toggled, as showing a stored value is not a change of the
    // setting.
    QSignalBlocker quiet(box);
    box->setChecked(on);
  }
  setCheckBoxTitle(startupAtLoginButton_, "Launch at login");
  setCheckBoxTitle(showMenuBarButton_, "Show menu bar icon");
  setCheckBoxTitle(autoCheckUpdate_, "Automatically check for updates");
  // loginFailure_ holds the English text, so a message already on show can be translated again
  // after a language change. It stays until the next click on the login box.
  loginFailureLabel_->setText(loginFailure_.isEmpty() ? QString() : localize(loginFailure_));
  loginFailureLabel_->setVisible(!loginFailure_.isEmpty());
  // Without its own entry the key would show; the plain "OK" stands in.
  const QString ok = localize("Settings.OK");
  okButton_->setCustomTitle(ok == QLatin1String("Settings.OK") ? localize("OK") : ok);
}

void SettingViewController::buttonClicked(QAbstractButton* sender) {
  if (sender == startupAtLoginButton_) {
    // The box follows the result, not the click. If the user ticks it and the item cannot be
    // added, result.on is false: the box springs back to unticked and the reason appears beside
    // it. A later success brings no failure, which empties and hides the label.
    const SettingsModel::LoginResult result = model_->setStartupAtLogin(startupAtLoginButton_->isChecked());
    QSignalBlocker quiet(startupAtLoginButton_);
    startupAtLoginButton_->setChecked(result.on);
    loginFailure_ = result.failure.value_or(QString());
    loginFailureLabel_->setText(loginFailure_.isEmpty() ? QString() : localize(loginFailure_));
    loginFailureLabel_->setVisible(!loginFailure_.isEmpty());
  } else if (sender == showMenuBarButton_) {
    model_->setShowMenuBarIcon(showMenuBarButton_->isChecked());
  } else if (sender == autoCheckUpdate_) {
    model_->setAutoCheckUpdate(autoCheckUpdate_->isChecked());
  } else if (sender == okButton_) {
    model_->sendSaveReport();
    closeWindow();
  }
}

// Takes the same two steps as the OK button. Nothing is rolled back, because this window has no
// way to cancel a setting once clicked.
bool SettingViewController::windowShouldClose() {
  model_->sendSaveReport();
  closeWindow();
  return true;
}
