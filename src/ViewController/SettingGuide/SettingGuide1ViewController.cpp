/*
 * Shows a fixed-size, two-step illustrated guide with a QR code and a link that opens the guidance
 * page. The constructor creates the widgets, then setupUI() sets looks, pictures and fixed
 * positions, and changeTextDisplay() fills in the translated texts. Only the guidance line depends
 * on text width, so layoutLink() places it again after each change of text. The link's title, the
 * page it opens and the address it reports all come from the same constant.
 */
#include "ViewController/SettingGuide/SettingGuide1ViewController.h"

#include "Shared/AppConstants.h"
#include "Extension/ApplicationExtension.h"
#include "Extension/AttributedText.h"
#include "Extension/FontExtension.h"
#include "Extension/ImageExtension.h"
#include "Extension/Localize.h"
#include "Extension/ViewExtension.h"
#include "Kit/ImageView.h"
#include "LogicalLayer/InfoLogModule/NTFSInfo.h"
#include "Tools/ConsoleLog.h"
#include "Tools/TextHelper.h"
#include "View/CanTruncatedTextField.h"
#include "View/UnderlinedButton.h"
#include "ViewController/Dialogs/DialogLook.h"

namespace {

using DialogLook::color;

constexpr int kMargin = 32;
constexpr int kPanelTop = 76;
constexpr int kPanelWidth = 320;
constexpr int kPanelHeight = 212;
// Two cases fill the left panel exactly: 12 + 144 + 8 + 144 + 12 = 320. A change to this width, or
// to the 12 and 8 in setupUI(), must keep that sum.
constexpr int kCaseWidth = 144;
constexpr int kCasePicture = 112;
constexpr int kStepTop = 306;
constexpr int kGuidanceTop = 372;
constexpr int kQrBox = 100;
constexpr int kQrTop = 300;
constexpr int kCaptionWidth = 200;
constexpr int kQrInset = 8;
constexpr const char* kPanelHex = "#F4F6F8";
constexpr const char* kQrBoxHex = "#B3E1F2";
constexpr const char* kCaptionHex = "#84878E";

}  // namespace

SettingGuide1ViewController::SettingGuide1ViewController(QWidget* parent)
    : ContentViewController(parent),
      titleLabel_(new QLabel(this)),
      illustratedLabel_(new QLabel(this)),
      leftContainerView_(new vc::kit::View(this)),
      rightContainerView_(new vc::kit::View(this)),
      rightImageView_(new vc::kit::ImageView(rightContainerView_)),
      macbookImageView_(new vc::kit::ImageView(leftContainerView_)),
      iMacImageView_(new vc::kit::ImageView(leftContainerView_)),
      macbookLabel_(new QLabel(QStringLiteral("MacBook"), leftContainerView_)),
      touchIDLabel_(new CanTruncatedTextField(leftContainerView_)),
      iMacLabel_(new QLabel(QStringLiteral("iMac"), leftContainerView_)),
      powerLabel_(new CanTruncatedTextField(leftContainerView_)),
      step1Label_(new QLabel(this)),
      step2Label_(new QLabel(this)),
      viewGuidanceLabel_(new QLabel(this)),
      qrCodeContainerView_(new vc::kit::View(this)),
      qrCodeImageView_(new vc::kit::ImageView(qrCodeContainerView_)),
      scanQRCodeLabel_(new QLabel(this)),
      underlinedButton_(new UnderlinedButton(this)) {
  // The link's font and title must be set before changeTextDisplay() below, because layoutLink()
  // takes the button's size from DialogLook::linkSize(). The title is an address and is not
  // translated, so it is set just once.
  underlinedButton_->setTitleFont(sfProFont(13));
  underlinedButton_->setNormalTitleColor(color(kLinkNormalHex));
  underlinedButton_->setHighlightTitleColor(color(kLinkHighlightHex));
  underlinedButton_->setCustomTitle(QString::fromLatin1(AppConstants::guidanceURL));
  connect(underlinedButton_, &QAbstractButton::clicked, this, &SettingGuide1ViewController::underlinedButtonClicked);
  DialogLook::whiteBackground(this);
  setPreferredContentSize({kWidth, kHeight});
  setupUI();
  changeTextDisplay();
  observeLanguageChanges();
}

void SettingGuide1ViewController::setupUI() {
  const QColor dark = color(AppConstants::blackColorHex);
  // PlainText keeps a translation from being read as markup. The two step labels are not styled
  // here, as changeTextDisplay() gives each of their two parts its own font and colour.
  auto style = [](QLabel* l, const QFont& f, const QColor& c, Qt::Alignment a) {
    l->setTextFormat(Qt::PlainText);
    l->setFont(f);
    DialogLook::setTextColor(l, c);
    l->setAlignment(a | Qt::AlignVCenter);
  };
  style(titleLabel_, sfProMediumFont(13), dark, Qt::AlignHCenter);
  style(illustratedLabel_, sfProFont(13), dark, Qt::AlignLeft);
  style(macbookLabel_, sfProFont(12), dark, Qt::AlignHCenter);
  style(iMacLabel_, sfProFont(12), dark, Qt::AlignHCenter);
  style(viewGuidanceLabel_, sfProFont(13), dark, Qt::AlignLeft);
  style(scanQRCodeLabel_, sfProFont(13), color(kCaptionHex), Qt::AlignLeft);
  scanQRCodeLabel_->setWordWrap(true);
  for (CanTruncatedTextField* l : {touchIDLabel_, powerLabel_}) {
    l->setCustomFont(sfProFont(12));
    l->setCustomTextColor(color(AppConstants::grayColorHex));
    l->setCustomAlignment(Qt::AlignHCenter);
  }
  setBackGroundColor(leftContainerView_, color(kPanelHex));
  bevelWithRadius(leftContainerView_, AppConstants::radius8);
  bevelWithRadius(rightImageView_, AppConstants::radius8);
  setBackGroundColor(qrCodeContainerView_, color(kQrBoxHex));
  bevelWithRadius(qrCodeContainerView_, AppConstants::radius6);
  bevelWithRadius(qrCodeImageView_, AppConstants::radius4);

  loadImage(macbookImageView_, QStringLiteral("guide_macbook_power"));
  loadImage(iMacImageView_, QStringLiteral("guide_imac_power"));
  loadImage(rightImageView_, QStringLiteral("guide_recovery_security"));
  loadImage(qrCodeImageView_, QString::fromLatin1(kQrPicture));

  titleLabel_->setGeometry(0, 14, kWidth, 18);
  illustratedLabel_->setGeometry(kMargin, 48, 300, 18);
  leftContainerView_->setGeometry(kMargin, kPanelTop, kPanelWidth, kPanelHeight);
  // Gives 720 - 32 - 320 = 368. The left panel ends at 352, which leaves 16 pixels between the
  // two.
  const int right = kWidth - kMargin - kPanelWidth;
  rightContainerView_->setGeometry(right, kPanelTop, kPanelWidth, kPanelHeight);
  // Must follow the container's setGeometry(), since rect() would otherwise still return the old
  // size.
  rightImageView_->setGeometry(rightContainerView_->rect());
  for (int i = 0; i < 2; ++i) {
    // The columns start at 12 and 164. Each picture is centred in its column by (144 - 112) / 2 =
    // 16, so the pictures start at 28 and 180, relative to the left panel.
    const int x = 12 + i * (kCaseWidth + 8);
    (i == 0 ? macbookImageView_ : iMacImageView_)->setGeometry(x + (kCaseWidth - kCasePicture) / 2, 20, kCasePicture,
                                                               kCasePicture);
    (i == 0 ? macbookLabel_ : iMacLabel_)->setGeometry(x, 144, kCaseWidth, 18);
    (i == 0 ? touchIDLabel_ : powerLabel_)->setGeometry(x, 166, kCaseWidth, 18);
  }
  // The step labels end at 32 + 440 = 472, short of the caption column that starts at 488.
  step1Label_->setGeometry(kMargin, kStepTop, 440, 18);
  step2Label_->setGeometry(kMargin, kStepTop + 26, 440, 18);
  // The QR code in the right column, its caption centred below it.
  const int captionLeft = kWidth - kMargin - kCaptionWidth;
  // With captionLeft at 488 the box starts at 488 + 50 = 538 and ends at y = 400. The caption then
  // takes 408 to 448, just inside the window's height of 456.
  qrCodeContainerView_->setGeometry(captionLeft + (kCaptionWidth - kQrBox) / 2, kQrTop, kQrBox, kQrBox);
  // Relative to the container, its parent: an inset of 8 on each side leaves an 84-pixel picture
  // with a coloured frame round it.
  qrCodeImageView_->setGeometry(kQrInset, kQrInset, kQrBox - 2 * kQrInset, kQrBox - 2 * kQrInset);
  // Replaces the left, vertically centred alignment set by style(), so that a caption of one line
  // sits right under the code instead of midway down its 40 pixels.
  scanQRCodeLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  scanQRCodeLabel_->setGeometry(captionLeft, kQrTop + kQrBox + 8, kCaptionWidth, 40);
}

void SettingGuide1ViewController::changeTextDisplay() {
  titleLabel_->setText(localize("Allow user management of kernel extensions"));
  illustratedLabel_->setText(localize("Illustrated tutorial:"));
  // A translation may be wider than the 144-pixel column, so these two labels shorten their text
  // instead of running into the next case.
  touchIDLabel_->setTextWithEllipsis(localize("Hold on Power button"));
  powerLabel_->setTextWithEllipsis(localize("Hold on Power button"));
  viewGuidanceLabel_->setText(localize("View guidance:"));
  scanQRCodeLabel_->setText(localize("Scan this QR code, view the guidance on your mobile phone"));
  const std::pair<QLabel*, std::pair<const char*, const char*>> steps[] = {
      {step1Label_, {"Setp1: ", "Restart mac to Recovery Mode"}},
      {step2Label_, {"Setp2: ", "Allow user management kernel extension in Recovvery mode"}}};
  for (const auto& [label, parts] : steps) {
    const QString prefix = localize(parts.first);
    const QString step = localize(parts.second);
    // The whole text is the two parts joined with nothing between them, so the prefix must bring
    // its own trailing space. The prefix is drawn in black and the step in grey.
    setAttributedString(label, prefix + step, prefix, step, sfProFont(12), sfProFont(12),
                        color(AppConstants::blackColorHex), color(AppConstants::grayColorHex));
  }
  // Comes after the texts are set, because the link's position depends on the width of the new
  // guidance label.
  layoutLink();
}

void SettingGuide1ViewController::layoutLink() {
  // The cast drops the fraction and the 2 makes up for it: a text 85.6 wide gives 87, and the link
  // then starts at 32 + 87 + 6 = 125. The font must be the one setupUI() gives this label, or the
  // measured width no longer fits.
  const int labelWidth = int(TextHelper::widthOfString(viewGuidanceLabel_->text(), sfProFont(13))) + 2;
  viewGuidanceLabel_->setGeometry(kMargin, kGuidanceTop, labelWidth, 18);
  const QSize link = DialogLook::linkSize(underlinedButton_);
  // Centres the link on the 18-pixel label line: a link 16 high starts one pixel lower, at 373.
  underlinedButton_->setGeometry(kMargin + labelWidth + 6, kGuidanceTop + (18 - link.height()) / 2, link.width(),
                                 link.height());
}

void SettingGuide1ViewController::underlinedButtonClicked() {
  ConsoleLog::info(QStringLiteral("underlinedButtonClicked"));
  Application::openBrower(QString::fromLatin1(AppConstants::guidanceURL));
  NTFSInfo::sendClickLearnMore(AppConstants::guidanceURL);
}

void SettingGuide1ViewController::windowWillClose() { ConsoleLog::info(QStringLiteral("windowWillClose")); }
