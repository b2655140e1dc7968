// AlertViewController: the generic confirmation sheet - a primary "sure"
// and a secondary "cancel" button. It reports each click to its closure and
// stays up until its presenter dismisses it.
//
// Threads: main thread only.
#pragma once

#include <QImage>
#include <QString>

#include <functional>

#include "ViewController/Alert/ConfirmSheetViewController.h"

struct AlertParameter {
  QImage image;  // null: no icon
  QString title;
  QString descContent;
  QString sureButtonTitle;
  QString cancelButtonTitle;
};

class AlertViewController : public ConfirmSheetViewController {
  Q_OBJECT
 public:
  enum class ButtonType { sure = 0, cancel = 1 };
  using Callback = std::function<void(ButtonType)>;

  explicit AlertViewController(QWidget* parent = nullptr);

  void configure(const AlertParameter& parameter, Callback callback);
  void buttonClicked(QObject* sender);

  HighLightButton* sureButton() const { return primary(); }
  BorderButton* cancelButton() const { return secondary(); }

 protected:
  void clicked(bool primary) override;

 private:
  Callback buttonActionCallback_;
};
