// AboutViewController: the About window - the product's name, its version
// and build, a copyright line with the current year, and a link to the
// maker's home page, whose address comes from remote configuration and is
// read again at every showing (and language change).
//
// Threads: main thread only.
#pragma once

#include <QLabel>

#include <functional>
#include <string>

#include "ViewController/Dialogs/ContentViewController.h"

class UnderlinedButton;
namespace vc::kit {
class ImageView;
}

class AboutViewController : public ContentViewController {
  Q_OBJECT
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 360;
  static constexpr const char* kPicture = "icon_about";

  // `homePageUrl` answers the home-page address for a language code; empty:
  // the shared remote-configuration accessor.
  explicit AboutViewController(std::function<std::string(const std::string&)> homePageUrl = {},
                               QWidget* parent = nullptr);

  void changeTextDisplay() override;
  void underlinedButtonClicked();
  QString companyURL() const { return companyURL_; }

  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* appNameLabel() const { return appNameLabel_; }
  QLabel* versionLabel() const { return versionLabel_; }
  QLabel* copyrightLabel() const { return copyrightLabel_; }
  UnderlinedButton* underlinedButton() const { return underlinedButton_; }

 protected:
  void viewWillAppear() override;
  void viewWillDisappear() override;

 private:
  std::function<std::string(const std::string&)> urlConfig_;
  QString companyURL_;
  QLabel* titleLabel_;
  vc::kit::ImageView* iocnImageView_;
  QLabel* appNameLabel_;
  QLabel* versionLabel_;
  QLabel* copyrightLabel_;
  UnderlinedButton* underlinedButton_;
};
