// DuplicateFilesViewController: the page that recommends the maker's
// duplicate-file cleaner and starts it. Its one button reads "Launch" when
// the cleaner is installed and starts it, otherwise "Go to Download" and
// opens the cleaner's download page for the interface language. Whether the
// cleaner is installed is asked again at each click, so the title (set at
// each appearance and language change) never decides what a click does.
//
// The page listens for language changes only while it is on screen.
//
// Threads: main thread only.
#pragma once

#include <QLabel>
#include <QString>

#include <functional>

#include "Kit/View.h"
#include "Platform/NotificationCenter.h"

class Defaults;
class HighLightButton;
class TwkOnlineFireBaseCfg;

class DuplicateFilesViewController : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kWidth = 940;
  static constexpr int kHeight = 720;
  static constexpr int kPanelWidth = 380;
  static constexpr int kPanelHeight = 300;
  static constexpr int kPanelGap = 28;
  static constexpr int kButtonWidth = 200;
  static constexpr int kButtonHeight = 40;

  // What the page asks of the workspace (tests give their own).
  struct Workspace {
    std::function<bool(const QString& bundleIdentifier)> isInstalledApp;
    std::function<void(const QString& bundleIdentifier)> openApp;
    std::function<void(const QString& url)> openBrowser;
  };
  // Null arguments: the standard defaults, the shared remote configuration
  // and the platform's workspace.
  explicit DuplicateFilesViewController(QWidget* parent = nullptr, Defaults* defaults = nullptr,
                                        TwkOnlineFireBaseCfg* urlConfig = nullptr, Workspace workspace = {});
  ~DuplicateFilesViewController() override;

  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* subTitleLabel() const { return subTitleLabel_; }
  QLabel* photoTitleLabel() const { return photoTitleLabel_; }
  QLabel* photoSubTitleLabel() const { return photoSubTitleLabel_; }
  QLabel* filesTitleLabel() const { return filesTitleLabel_; }
  QLabel* filesSubTitleLabel() const { return filesSubTitleLabel_; }
  HighLightButton* launchButton() const { return launchButton_; }
  QString pgrDownloadURL() const { return pgrDownloadURL_; }

  void changeTextDisplay();
  void checkIsInstalledPGR();
  void launchButtonClicked();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void buildViews();
  void setupUI();
  QString text(const char* english) const;

  Defaults& defaults_;
  TwkOnlineFireBaseCfg& urlConfig_;
  Workspace workspace_;
  QString pgrDownloadURL_;
  QLabel* titleLabel_;
  QLabel* subTitleLabel_;
  QLabel* photoTitleLabel_;
  QLabel* photoSubTitleLabel_;
  QLabel* filesTitleLabel_;
  QLabel* filesSubTitleLabel_;
  HighLightButton* launchButton_;
  vc::ObserverToken languageToken_;
};
