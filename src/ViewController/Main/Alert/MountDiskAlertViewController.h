// MountDiskAlertViewController: asks for the password of an encrypted volume
// before it is mounted. OK is enabled while the field holds any text; both
// buttons report the password exactly as typed (never trimmed). The
// presenter disables the sheet while the mount runs, and after a wrong
// password enables it again and shakes it.
//
// Threads: main thread only.
#pragma once

#include "ViewController/Alert/InputAlertViewController.h"

class SecureTextField;

struct MountDiskAlertParameter {
  QImage image;
  QString title;
  QString descContent;
  QString cancelButtonTitle;
  QString okButtonTitle;
  QString namePlaceholder;
};

class MountDiskAlertViewController : public InputAlertViewController {
  Q_OBJECT
 public:
  explicit MountDiskAlertViewController(QWidget* parent = nullptr);
  void configure(const MountDiskAlertParameter& parameter, Callback callback);
  SecureTextField* passwordTextField() const;
  // The sheet while its mount runs (busy) or after it failed.
  void setBusy(bool busy);

 protected:
  QString value() const override;
  bool allowsOk() const override;
};
