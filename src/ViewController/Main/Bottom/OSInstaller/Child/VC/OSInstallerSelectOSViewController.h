// OSInstallerSelectOSViewController: the first step of the installer maker,
// where the user picks the macOS to put on a USB disk: a product of the
// fetched list, shown as a grid of tiles sorted by version text, or a local
// installer (a package or an installer application). The list comes from
// the list store at every appearance and on every "fetchedAllOnlineOS"
// while shown; an empty list shows the no-system tips with "Refresh", which
// starts a new fetch behind the loading view.
//
// A tile's click posts the jump to the USB step and, 0.2 s later, the
// product ("osInstallerSelectOSSendOnlineEntry"); a chosen local installer
// posts the jump after 0.3 s and its path after 0.4 s, with the grid covered
// meanwhile.
//
// Threads: main thread only; the store's announcement hops to it.
#pragma once

#include <memory>
#include <vector>

#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerStepViewController.h"

class MacOsProductEntry;
class NoSystemTipsView;
class OSInstallerLoadingView;
class OSListScrollView;
class OSView;
class PreventClickView;
class SelectPackageButton;

class OSInstallerSelectOSViewController : public OSInstallerStepViewController {
  Q_OBJECT
 public:
  using Product = std::shared_ptr<const MacOsProductEntry>;
  static constexpr int kTileGap = 16;
  static constexpr int kRowPitch = 64;
  static constexpr int kEntryDelayMs = 200;
  static constexpr int kLocalJumpDelayMs = 300;
  static constexpr int kLocalPathDelayMs = 400;

  // Tiles of `widths` in rows that wrap at `width`, each row centred: the
  // frames in tile order and the grid's height.
  struct Grid {
    std::vector<QRect> frames;
    int height = 0;
  };
  static Grid gridFrames(const std::vector<int>& widths, int width);
  // By version text, character by character (10.15.7 < 11.7.10 < 11.7.9).
  static void sortByVersionText(std::vector<Product>& products);

  explicit OSInstallerSelectOSViewController(const OSInstallerScreenEnvironment& env = {}, QWidget* parent = nullptr);

  const std::vector<Product>& osEntryArray() const { return osEntryArray_; }
  QString osName() const { return osName_; }
  QWidget* containerView() const { return containerView_; }
  OSListScrollView* scrollView() const { return scrollView_; }
  std::vector<OSView*> tiles() const;
  NoSystemTipsView* noSystemTipsView() const { return noSystemTipsView_; }
  OSInstallerLoadingView* loadingView() const { return osInstallerLoadingView_; }
  PreventClickView* preventClickView() const { return preventClickView_; }
  SelectPackageButton* selectPackageButton() const { return selectPackageButton_; }

  void viewWillAppear() override;
  void changeTextDisplay();
  void getOSList();
  void reLoadOSList();
  void startLoadingAnimation();
  void stopLoadingAnimation();
  void isShowNoSystemTipsView(bool show);
  void showOSGridView(const std::vector<Product>& products);
  void osViewDidClick(OSView* view, const Product& entry);
  void selectPackageButtonClicked();
  void localInstallerChosen(const QString& path);
  void addPreventClickView();
  void removePreventClickView();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setupSelectPackageButton();
  void layoutParts();

  QWidget* containerView_;
  OSListScrollView* scrollView_;
  OSInstallerLoadingView* osInstallerLoadingView_;
  NoSystemTipsView* noSystemTipsView_;
  PreventClickView* preventClickView_;
  SelectPackageButton* selectPackageButton_;
  std::vector<Product> osEntryArray_;
  QString osName_;
  QString selectPackageButtonTitle_;
  int gridHeight_ = 0;
};
