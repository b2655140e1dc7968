// ErrorAlertViewController: the error sheet - icon, bold title, description
// and one blue button. The button runs the closure (whatever sent it); the
// closure's presenter dismisses the sheet.
//
// Threads: main thread only.
#pragma once

#include <QImage>
#include <QString>

#include <functional>

#include "ViewController/Alert/SheetViewController.h"

struct ErrorAlertParameter {
  QImage image;  // null: no icon
  QString title;
  QString descContent;
  QString okButtonTitle;
};

class ErrorAlertViewController : public SheetViewController {
  Q_OBJECT
 public:
  using Callback = std::function<void()>;
  static constexpr int kFixedHeight = 160;

  explicit ErrorAlertViewController(QWidget* parent = nullptr);

  void configure(const ErrorAlertParameter& parameter, Callback callback);
  void buttonClicked(QObject* sender);

  QLabel* iconImageView() const { return icon_; }
  NotScrollTextView* titleTextView() const { return title_; }
  NotScrollTextView* contentTextView() const { return desc_; }
  HighLightButton* okButton() const { return ok_; }

 private:
  Callback buttonActionCallback_;
  QLabel* icon_;
  NotScrollTextView* title_;
  NotScrollTextView* desc_;
  HighLightButton* ok_;
};
