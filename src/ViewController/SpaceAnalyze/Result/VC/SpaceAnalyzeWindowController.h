// SpaceAnalyzeWindowController: the window of one space analysis, made by
// the storyboard scene "SpaceAnalyze"/"SpaceAnalyzeWC". It draws no platform
// frame (its content shows its own close, minimise and zoom buttons), is at
// least 1200 x 720, is listed in SpaceAnalyzeWindowRegistry from its making
// until it closes, and is told apart by its mount point (representedObject).
// A close by another route than the content's own close button goes through
// that button's handling, so a running scan is asked about first.
//
// Threads: main thread only.
#pragma once

#include "App/SpaceAnalyzeWindow.h"
#include "View/MainWindow.h"
#include "ViewController/SpaceAnalyze/Result/VC/SpaceAnalyzeViewController.h"

class SpaceAnalyzeWindowController : public MainWindow, public SpaceAnalyzeWindow {
  Q_OBJECT
 public:
  explicit SpaceAnalyzeWindowController(SpaceAnalyzeEnvironment env = {}, QWidget* parent = nullptr);
  ~SpaceAnalyzeWindowController() override;

  SpaceAnalyzeViewController* contentViewController() const { return content_; }

  QString representedObject() const override { return representedObject_; }
  void setRepresentedObject(const QString& mountPoint) override { representedObject_ = mountPoint; }
  void setVolumeEntry(const std::optional<UIVolumeEntry>& volume) override { content_->setVolumeEntry(volume); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  SpaceAnalyzeViewController* content_;
  QString representedObject_;
};
