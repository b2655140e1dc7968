// FormatDiskProgressAlertViewController: follows an erase to its end - what
// is erased and what is made, an indeterminate bar while the erase task
// runs, and Finish, usable once the task has ended. The presenter shows how
// it ended: on success the bar fills; on failure the sheet says so with the
// failure's text (setFailure) - a failed erase never looks finished.
//
// Threads: main thread only.
#pragma once

#include <QString>

#include <functional>

#include "ViewController/Alert/SheetViewController.h"

class DiskFormatProgressView;

struct FormatDiskProgressAlertParameter {
  QString title;
  QString descContent;
};

class FormatDiskProgressAlertViewController : public SheetViewController {
  Q_OBJECT
 public:
  using Callback = std::function<void()>;
  static constexpr int kFixedHeight = 200;
  static constexpr int kBarHeight = 8;

  explicit FormatDiskProgressAlertViewController(QWidget* parent = nullptr);

  void configure(const FormatDiskProgressAlertParameter& parameter);
  void startAnimation();
  void stopAnimation();
  void finishButtonCallback(Callback callback);
  void buttonClicked(QObject* sender);
  // The erase failed: the bar stops in the failure colour and the
  // description gives `message`.
  void setFailure(const QString& message);
  bool hasFailed() const { return failed_; }

  NotScrollTextView* titleTextView() const { return title_; }
  DiskFormatProgressView* progressView() const { return progress_; }
  NotScrollTextView* descTextView() const { return desc_; }
  HighLightButton* finishButton() const { return finish_; }

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void resize();
  Callback buttonActionCallback_;
  NotScrollTextView* title_;
  DiskFormatProgressView* progress_;
  NotScrollTextView* desc_;
  HighLightButton* finish_;
  bool failed_ = false;
};
