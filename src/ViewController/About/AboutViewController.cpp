/*
 * Lays out the About page at fixed positions and fills in its words each time it appears. The
 * constructor creates and styles the widgets, while changeTextDisplay, run from viewWillAppear,
 * writes the text, asks urlConfig_ for the address and places the link. That address stays in
 * companyURL_, which underlinedButtonClicked opens, so a click goes to the address on display.
 */
#include "ViewController/About/AboutViewController.h"

#include "Shared/AppConstants.h"
#include "Shared/Defaults.h"
#include "Extension/ApplicationExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/ImageExtension.h"
#include "Extension/Localize.h"
#include "Kit/ImageView.h"
#include "LogicalLayer/ConfigModule/TwkOnlineFireBaseCfg.h"
#include "View/UnderlinedButton.h"
#include "ViewController/Dialogs/DialogLook.h"
#include "ViewController/Dialogs/FormatText.h"

namespace {

constexpr int kTitleTop = 14;
constexpr int kTitleHeight = 18;
// The picture covers 72 to 216 across; the text column starts 48 further right, at 264, and ends
// at 594, inside the page width of 640.
constexpr int kPictureLeft = 72;
constexpr int kPictureTop = 104;
constexpr int kPictureSide = 144;
constexpr int kTextLeft = 264;
constexpr int kTextWidth = 330;
constexpr int kNameTop = 112;
constexpr int kVersionTop = 148;
constexpr int kCopyrightTop = 174;
constexpr int kLinkTop = 206;
constexpr const char* kLinkNormalHex = "#057AFF";
constexpr const char* kLinkHighlightHex = "#195FD8";

}  // namespace

// An empty function tests false and is replaced by a lambda around the shared configuration, so
// urlConfig_ can be called without a check. The shared instance is looked up when the lambda runs,
// not while the page is built.
AboutViewController::AboutViewController(std::function<std::string(const std::string&)> homePageUrl,
                                         QWidget* parent)
    : ContentViewController(parent),
      urlConfig_(homePageUrl ? std::move(homePageUrl)
                             : [](const std::string& language) {
                                 return TwkOnlineFireBaseCfg::sharedInstance().getHomePageUrl(language);
                               }),
      titleLabel_(DialogLook::label(this, sfProMediumFont(13), DialogLook::color(AppConstants::blackColorHex),
                                    Qt::AlignHCenter)),
      iocnImageView_(new vc::kit::ImageView(this)),
      appNameLabel_(DialogLook::label(this, sfProBoldFont(18), DialogLook::color(AppConstants::blackColorHex),
                                      Qt::AlignLeft)),
      versionLabel_(DialogLook::label(this, sfProFont(13), DialogLook::color(AppConstants::blackColorHex),
                                      Qt::AlignLeft)),
      copyrightLabel_(DialogLook::label(this, sfProFont(12), DialogLook::color(AppConstants::grayColorHex),
                                        Qt::AlignLeft)),
      underlinedButton_(new UnderlinedButton(this)) {
  underlinedButton_->setTitleFont(sfProFont(14));
  underlinedButton_->setNormalTitleColor(DialogLook::color(kLinkNormalHex));
  underlinedButton_->setHighlightTitleColor(DialogLook::color(kLinkHighlightHex));
  underlinedButton_->setCustomTitle(QString());
  connect(underlinedButton_, &QAbstractButton::clicked, this, &AboutViewController::underlinedButtonClicked);

  DialogLook::whiteBackground(this);
  setPreferredContentSize({kWidth, kHeight});
  copyrightLabel_->setWordWrap(true);
  loadImage(iocnImageView_, QString::fromLatin1(kPicture));

  // The title spans the whole page width, so its centre alignment centres it in the page. The link
  // gets no geometry here because its size depends on the address.
  titleLabel_->setGeometry(0, kTitleTop, kWidth, kTitleHeight);
  iocnImageView_->setGeometry(kPictureLeft, kPictureTop, kPictureSide, kPictureSide);
  appNameLabel_->setGeometry(kTextLeft, kNameTop, kTextWidth, 26);
  versionLabel_->setGeometry(kTextLeft, kVersionTop, kTextWidth, 18);
  copyrightLabel_->setGeometry(kTextLeft, kCopyrightTop, kTextWidth, 18);
}

// Refilling the text first picks up a language change made while the page was not observing.
void AboutViewController::viewWillAppear() {
  changeTextDisplay();
  observeLanguageChanges();
}

void AboutViewController::viewWillDisappear() { stopObservingLanguageChanges(); }

void AboutViewController::changeTextDisplay() {
  titleLabel_->setText(localize("About"));
  appNameLabel_->setText(localize("Tarnwick Volcraft"));
  const auto [version, build] = Application::appsVersion();
  // The template is translated before it is filled, so the lookup key is the same for every
  // version.
  versionLabel_->setText(formatText(localize("Version: %@ (build %@)"), {version, build}));
  copyrightLabel_->setText(formatText(localize("Copyright %@"), {QString::number(AppConstants::currentYear())}));
  const QString language = Defaults::standard().get(DefaultsKeys::currentLanguageCode);
  companyURL_ = QString::fromStdString(urlConfig_(language.toStdString()));
  underlinedButton_->setCustomTitle(companyURL_);
  // Asked for once the new title is set. A link 180 wide keeps that width, so the space to its
  // right takes no clicks; one 400 wide is cut to 330.
  const QSize link = DialogLook::linkSize(underlinedButton_);
  underlinedButton_->setGeometry(kTextLeft, kLinkTop, std::min(link.width(), kTextWidth), link.height());
}

void AboutViewController::underlinedButtonClicked() { Application::openBrower(companyURL_); }
