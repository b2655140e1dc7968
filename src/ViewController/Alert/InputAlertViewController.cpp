#include "ViewController/Alert/InputAlertViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Extension/ViewExtension.h"
#include "Kit/View.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"

using namespace AppConstants;

InputAlertViewController::InputAlertViewController(QLineEdit* field, QWidget* parent)
    : SheetViewController(parent), field_(field) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->setSpacing(10);
  icon_ = addIcon(layout);
  title_ = addTitle(layout);
  desc_ = addDescription(layout);

  fieldBg_ = new vc::kit::View(this);
  fieldBg_->setFixedHeight(kFieldHeight);
  setupWithBorder(fieldBg_, radius6, colorWithHex("#F0F6F7"), colorWithHex("#85ACF4"), 3);
  auto* plate = new QHBoxLayout(fieldBg_);
  plate->setContentsMargins(8, 3, 8, 3);
  field_->setParent(fieldBg_);
  field_->setFont(sfProFont(13));
  QPalette p = field_->palette();
  p.setColor(QPalette::Text, colorWithHex(blackColorHex));
  p.setColor(QPalette::Base, Qt::transparent);
  p.setColor(QPalette::PlaceholderText, colorWithHex(blackColorHex, 0.46));
  field_->setPalette(p);
  field_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  field_->setPlaceholderText(localize("No Name"));
  plate->addWidget(field_);
  layout->addWidget(fieldBg_);

  cancel_ = new BorderButton(this);
  ok_ = new HighLightButton(this);
  styleSecondary(cancel_, sfProMediumFont(13), localize("Cancel"));
  stylePrimary(ok_, sfProMediumFont(13), localize("OK"), false);
  layout->addSpacing(6);
  addButtonRow(layout, cancel_, ok_);
  connect(cancel_, &FlatButton::clicked, this, [this] { buttonClicked(cancel_); });
  connect(ok_, &FlatButton::clicked, this, [this] { buttonClicked(ok_); });
  connect(field_, &QLineEdit::textChanged, this, [this] { controlTextDidChange(field_); });
  setPreferredContentSize(QSize(kWidth, kFixedHeight));
}

void InputAlertViewController::fill(const QImage& image, const QString& title, const QString& desc,
                                    const QString& cancelTitle, const QString& okTitle, const QString& placeholder,
                                    Callback callback) {
  buttonActionCallback = std::move(callback);
  setIcon(icon_, image);
  title_->setText(title);
  setDescription(desc_, desc);
  cancel_->setCustomTitle(cancelTitle);
  ok_->setCustomTitle(okTitle);
  field_->setPlaceholderText(placeholder);
  const int h = calculateTextViewHeight(desc, sfProFont(12), contentWidth());
  desc_->setFixedHeight(h);
  setPreferredContentSize(QSize(kWidth, h + kFixedHeight));
}

void InputAlertViewController::controlTextDidChange(QObject* field) {
  if (field != field_) return;
  ok_->setEnabled(allowsOk());
}

void InputAlertViewController::buttonClicked(QObject* sender) {
  if (!buttonActionCallback) return;
  if (sender == cancel_) {
    buttonActionCallback(ButtonType::cancel, value());
  } else if (sender == ok_) {
    buttonActionCallback(ButtonType::ok, value());
  }
}

void InputAlertViewController::showEvent(QShowEvent* event) {
  SheetViewController::showEvent(event);
  field_->setFocus(Qt::OtherFocusReason);
  field_->deselect();
}
