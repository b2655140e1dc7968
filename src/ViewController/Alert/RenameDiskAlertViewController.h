// RenameDiskAlertViewController: the rename sheet. OK is enabled while the
// name, stripped of white space at both ends, is not empty; both buttons
// report the stripped name.
//
// Threads: main thread only.
#pragma once

#include "ViewController/Alert/InputAlertViewController.h"

class RenameTextField;

struct RenameDiskAlertParameter {
  QImage image;
  QString title;
  QString descContent;
  QString cancelButtonTitle;
  QString okButtonTitle;
  QString namePlaceholder;
};

class RenameDiskAlertViewController : public InputAlertViewController {
  Q_OBJECT
 public:
  explicit RenameDiskAlertViewController(QWidget* parent = nullptr);
  void configure(const RenameDiskAlertParameter& parameter, Callback callback);
  RenameTextField* renameTextField() const;

 protected:
  QString value() const override;
  bool allowsOk() const override;
};
