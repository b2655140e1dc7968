// SettingGuide1ViewController: the first setup guide of the disk-health
// kernel extension - how to restart into Recovery Mode and allow user
// management of kernel extensions there, as an illustrated two-step
// tutorial, with a QR code of the guidance page and a link to it.
//
// Threads: main thread only.
#pragma once

#include <QLabel>

#include "ViewController/Dialogs/ContentViewController.h"

class CanTruncatedTextField;
class UnderlinedButton;
namespace vc::kit {
class ImageView;
class View;
}

class SettingGuide1ViewController : public ContentViewController {
  Q_OBJECT
 public:
  static constexpr int kWidth = 720;
  static constexpr int kHeight = 456;
  static constexpr const char* kQrPicture = "icon_SettingGuide_QR_Code";
  static constexpr const char* kLinkNormalHex = "#057AFF";
  static constexpr const char* kLinkHighlightHex = "#195FD8";

  explicit SettingGuide1ViewController(QWidget* parent = nullptr);

  void changeTextDisplay() override;
  void underlinedButtonClicked();
  void windowWillClose() override;

  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* illustratedLabel() const { return illustratedLabel_; }
  CanTruncatedTextField* touchIDLabel() const { return touchIDLabel_; }
  CanTruncatedTextField* powerLabel() const { return powerLabel_; }
  QLabel* macbookLabel() const { return macbookLabel_; }
  QLabel* iMacLabel() const { return iMacLabel_; }
  QLabel* step1Label() const { return step1Label_; }
  QLabel* step2Label() const { return step2Label_; }
  QLabel* viewGuidanceLabel() const { return viewGuidanceLabel_; }
  QLabel* scanQRCodeLabel() const { return scanQRCodeLabel_; }
  UnderlinedButton* underlinedButton() const { return underlinedButton_; }
  vc::kit::ImageView* qrCodeImageView() const { return qrCodeImageView_; }

 private:
  void setupUI();
  void layoutLink();

  QLabel* titleLabel_;
  QLabel* illustratedLabel_;
  vc::kit::View* leftContainerView_;
  vc::kit::View* rightContainerView_;
  vc::kit::ImageView* rightImageView_;
  vc::kit::ImageView* macbookImageView_;
  vc::kit::ImageView* iMacImageView_;
  QLabel* macbookLabel_;
  CanTruncatedTextField* touchIDLabel_;
  QLabel* iMacLabel_;
  CanTruncatedTextField* powerLabel_;
  QLabel* step1Label_;
  QLabel* step2Label_;
  QLabel* viewGuidanceLabel_;
  vc::kit::View* qrCodeContainerView_;
  vc::kit::ImageView* qrCodeImageView_;
  QLabel* scanQRCodeLabel_;
  UnderlinedButton* underlinedButton_;
};
