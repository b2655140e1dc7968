// UpdateViewController: the new-version dialog - the new version's number,
// its release notes, "Update" (opens the download page in the browser) and
// "Later". The application shell fills it (notes, version, download
// address), sizes it from the measured notes (dialogHeight) and shows it.
//
// The download address comes from the network: "Update" opens it only when
// it is an https address; anything else opens nothing.
//
// Threads: main thread only.
#pragma once

#include <QLabel>

#include "ViewController/Dialogs/ContentViewController.h"

class BorderButton;
class HighLightButton;
class QAbstractButton;
class ReleaseNotesView;

class UpdateViewController : public ContentViewController {
  Q_OBJECT
 public:
  static constexpr int kWidth = 260;
  static constexpr int kHeightBesidesNotes = 250;
  static constexpr int kMaxHeight = 600;
  static constexpr int kNotesWidth = 228;

  // The dialog's height for notes measured `notesHeight` high.
  static int dialogHeight(double notesHeight);
  // Whether "Update" may open `address`: an https address with a host.
  static bool isSecureDownloadAddress(const QString& address);

  explicit UpdateViewController(QWidget* parent = nullptr);

  QString contentHTML() const { return contentHTML_; }
  void setContentHTML(const QString& html);
  QString versionDesc() const { return versionDesc_; }
  void setVersionDesc(const QString& version);
  QString downloadURL() const { return downloadURL_; }
  void setDownloadURL(const QString& url) { downloadURL_ = url; }

  void changeTextDisplay() override;
  void buttonClicked(QAbstractButton* sender);

  // Outlets.
  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* versionLabel() const { return versionLabel_; }
  QWidget* contentBgView() const { return contentBgView_; }
  ReleaseNotesView* webView() const { return webView_; }
  HighLightButton* updateButton() const { return updateButton_; }
  BorderButton* laterButton() const { return laterButton_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutControls();
  QString versionText() const;

  QString contentHTML_;
  QString versionDesc_;
  QString downloadURL_;
  QLabel* titleLabel_;
  QLabel* versionLabel_;
  QWidget* contentBgView_;
  ReleaseNotesView* webView_;
  HighLightButton* updateButton_;
  BorderButton* laterButton_;
};
