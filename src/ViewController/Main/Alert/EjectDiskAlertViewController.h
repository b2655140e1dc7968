// EjectDiskAlertViewController: the Yes/No question before a disk is ejected
// or a volume unmounted. It reports the button; the presenter runs the task,
// disables both buttons while it works and dismisses the sheet at its end.
//
// Threads: main thread only.
#pragma once

#include <QImage>
#include <QString>

#include <functional>

#include "ViewController/Alert/ConfirmSheetViewController.h"

struct EjectDiskAlertParameter {
  QImage image;  // null: no icon
  QString title;
  QString descContent;
  QString yesButtonTitle;
  QString noButtonTitle;
};

class EjectDiskAlertViewController : public ConfirmSheetViewController {
  Q_OBJECT
 public:
  enum class ButtonType { yes = 0, no = 1 };
  using Callback = std::function<void(ButtonType)>;

  explicit EjectDiskAlertViewController(QWidget* parent = nullptr);

  void configure(const EjectDiskAlertParameter& parameter, Callback callback);
  void buttonClicked(QObject* sender);

  HighLightButton* yesButton() const { return primary(); }
  BorderButton* noButton() const { return secondary(); }

 protected:
  void clicked(bool primary) override;

 private:
  Callback buttonActionCallback_;
};
