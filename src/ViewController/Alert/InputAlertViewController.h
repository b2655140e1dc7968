// InputAlertViewController: what the sheets with one text field share - the
// mount password sheet, the generic password sheet and the rename sheet:
// icon, title, description, the field on its bordered plate, Cancel and OK.
// OK starts disabled and follows the sheet's rule on every change of the
// field; both buttons hand the button and the field's value to the closure.
// The field has the keyboard focus once the sheet is shown.
//
// Threads: main thread only.
#pragma once

#include <QImage>
#include <QString>

#include <functional>

#include "ViewController/Alert/SheetViewController.h"

class QLineEdit;

class InputAlertViewController : public SheetViewController {
  Q_OBJECT
 public:
  enum class ButtonType { cancel = 0, ok = 1 };
  using Callback = std::function<void(ButtonType, const QString&)>;
  static constexpr int kFixedHeight = 240;
  static constexpr int kFieldHeight = 36;

  void buttonClicked(QObject* sender);
  // Re-applies the OK rule when `field` is the sheet's field (others are ignored).
  void controlTextDidChange(QObject* field);

  QLabel* iconImageView() const { return icon_; }
  QLabel* titleLabel() const { return title_; }
  NotScrollTextView* descTextView() const { return desc_; }
  QWidget* textFieldBgView() const { return fieldBg_; }
  BorderButton* cancelButton() const { return cancel_; }
  HighLightButton* okButton() const { return ok_; }

  Callback buttonActionCallback;

 protected:
  InputAlertViewController(QLineEdit* field, QWidget* parent);
  // Fills the shared parts and sizes the sheet.
  void fill(const QImage& image, const QString& title, const QString& desc, const QString& cancelTitle,
            const QString& okTitle, const QString& placeholder, Callback callback);
  // What the closure receives, and whether it allows OK.
  virtual QString value() const = 0;
  virtual bool allowsOk() const = 0;
  void showEvent(QShowEvent* event) override;
  QLineEdit* field() const { return field_; }

 private:
  QLineEdit* field_;
  QLabel* icon_;
  QLabel* title_;
  NotScrollTextView* desc_;
  QWidget* fieldBg_;
  BorderButton* cancel_;
  HighLightButton* ok_;
};
