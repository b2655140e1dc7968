// DiskWiperResultViewController: the wiper's last steps, success and
// failure: an icon, a title, a message and Done, which goes back to the
// choice of the disk. The success screen names what was wiped and how from
// "diskWiperSuccessed"; the failure screen reads the same whatever ended the
// wipe.
//
// Threads: main thread only.
#pragma once

#include "Shared/SharedEnums.h"
#include "ViewController/Main/Bottom/Clone/Child/VC/CloneStepViewController.h"

class HighLightButton;
class QLabel;
namespace vc::kit {
class ImageView;
}

class DiskWiperResultViewController : public CloneStepViewController {
  Q_OBJECT
 public:
  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* messageLabel() const { return messageLabel_; }
  HighLightButton* doneButton() const { return doneButton_; }
  void doneButtonClicked();

 protected:
  DiskWiperResultViewController(DiskWiperStepType step, const char* icon, const CloneScreenEnvironment& env,
                                QWidget* parent);
  void resizeEvent(QResizeEvent* event) override;

  vc::kit::ImageView* iconImageView_;
  QLabel* titleLabel_;
  QLabel* messageLabel_;
  HighLightButton* doneButton_;

 private:
  DiskWiperStepType step_;
};

class DiskWiperSuccessViewController : public DiskWiperResultViewController {
  Q_OBJECT
 public:
  explicit DiskWiperSuccessViewController(const CloneScreenEnvironment& env = {}, QWidget* parent = nullptr);
  void viewWillAppear() override;
};

class DiskWiperFailedViewController : public DiskWiperResultViewController {
  Q_OBJECT
 public:
  explicit DiskWiperFailedViewController(const CloneScreenEnvironment& env = {}, QWidget* parent = nullptr);
  void viewWillAppear() override;
};
