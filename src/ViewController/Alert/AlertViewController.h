// AlertViewController: the generic confirmation sheet - icon, title,
// description, a primary "sure" and a secondary "cancel" button. It reports
// each click to its closure and stays up until its presenter dismisses it.
//
// Threads: main thread only.
#pragma once

#include <QImage>
#include <QString>

#include <functional>

#include "ViewController/Alert/SheetViewController.h"

struct AlertParameter {
  QImage image;  // null: no icon
  QString title;
  QString descContent;
  QString sureButtonTitle;
  QString cancelButtonTitle;
};

class AlertViewController : public SheetViewController {
  Q_OBJECT
 public:
  enum class ButtonType { sure = 0, cancel = 1 };
  using Callback = std::function<void(ButtonType)>;
  static constexpr int kFixedHeight = 186;

  explicit AlertViewController(QWidget* parent = nullptr);

  void configure(const AlertParameter& parameter, Callback callback);
  void buttonClicked(QObject* sender);

  QLabel* iconImageView() const { return icon_; }
  QLabel* titleLabel() const { return title_; }
  NotScrollTextView* contentTextView() const { return desc_; }
  HighLightButton* sureButton() const { return sure_; }
  BorderButton* cancelButton() const { return cancel_; }

 private:
  Callback buttonActionCallback_;
  QLabel* icon_;
  QLabel* title_;
  NotScrollTextView* desc_;
  HighLightButton* sure_;
  BorderButton* cancel_;
};
