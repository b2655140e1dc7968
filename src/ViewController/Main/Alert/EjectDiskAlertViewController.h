// EjectDiskAlertViewController: the Yes/No question before a disk is ejected
// or a volume unmounted. It reports the button; the presenter runs the task,
// disables both buttons while it works and dismisses the sheet at its end.
//
// Threads: main thread only.
#pragma once

#include <QImage>
#include <QString>

#include <functional>

#include "ViewController/Alert/SheetViewController.h"

struct EjectDiskAlertParameter {
  QImage image;  // null: no icon
  QString title;
  QString descContent;
  QString yesButtonTitle;
  QString noButtonTitle;
};

class EjectDiskAlertViewController : public SheetViewController {
  Q_OBJECT
 public:
  enum class ButtonType { yes = 0, no = 1 };
  using Callback = std::function<void(ButtonType)>;
  static constexpr int kFixedHeight = 186;

  explicit EjectDiskAlertViewController(QWidget* parent = nullptr);

  void configure(const EjectDiskAlertParameter& parameter, Callback callback);
  void buttonClicked(QObject* sender);

  QLabel* iconImageView() const { return icon_; }
  QLabel* titleLabel() const { return title_; }
  NotScrollTextView* contentTextView() const { return desc_; }
  HighLightButton* yesButton() const { return yes_; }
  BorderButton* noButton() const { return no_; }

 private:
  Callback buttonActionCallback_;
  QLabel* icon_;
  QLabel* title_;
  NotScrollTextView* desc_;
  BorderButton* no_;
  HighLightButton* yes_;
};
