// SettingViewController: the Settings window - three check boxes under
// "General", each applied when clicked (SettingsModel), and "OK". OK and the
// window's close button both send the report of the stored settings and
// close the window. A login item that could not be written or removed is
// told beside its check box, which then shows what is there.
//
// Threads: main thread only.
#pragma once

#include <QCheckBox>
#include <QLabel>

#include <memory>

#include "ViewController/Dialogs/ContentViewController.h"
#include "ViewController/Setting/SettingsModel.h"

class HighLightButton;
class QAbstractButton;

class SettingViewController : public ContentViewController {
  Q_OBJECT
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 220;
  static constexpr const char* kFailureHex = "#F81E39";

  // `model` null: the standard settings, the application's login item and
  // `setStatusbar` (the application shell's status item switch).
  explicit SettingViewController(std::unique_ptr<SettingsModel> model, std::function<void(bool)> setStatusbar = {},
                                 QWidget* parent = nullptr);

  void changeTextDisplay() override;
  void buttonClicked(QAbstractButton* sender);
  bool windowShouldClose() override;

  QLabel* windowTitleLabel() const { return windowTitleLabel_; }
  QLabel* sectionTitleLabel() const { return sectionTitleLabel_; }
  QCheckBox* startupAtLoginButton() const { return startupAtLoginButton_; }
  QCheckBox* showMenuBarButton() const { return showMenuBarButton_; }
  QCheckBox* autoCheckUpdate() const { return autoCheckUpdate_; }
  QLabel* loginFailureLabel() const { return loginFailureLabel_; }
  HighLightButton* okButton() const { return okButton_; }

 protected:
  void viewWillAppear() override;
  void viewWillDisappear() override;

 private:
  QCheckBox* checkBox(int top);
  void setCheckBoxTitle(QCheckBox* box, const char* english);

  std::unique_ptr<SettingsModel> model_;
  QString loginFailure_;  // English; empty: none
  QLabel* windowTitleLabel_;
  QLabel* sectionTitleLabel_;
  QCheckBox* startupAtLoginButton_;
  QCheckBox* showMenuBarButton_;
  QCheckBox* autoCheckUpdate_;
  QLabel* loginFailureLabel_;
  HighLightButton* okButton_;
};
