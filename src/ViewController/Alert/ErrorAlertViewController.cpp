/*
 * Shows an error with one button and grows with its text. The constructor builds the column;
 * configure stores the closure, fills the widgets and sets the heights.
 */
#include "ViewController/Alert/ErrorAlertViewController.h"

#include <QLabel>
#include <QVBoxLayout>

#include "Extension/FontExtension.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"

ErrorAlertViewController::ErrorAlertViewController(QWidget* parent) : SheetViewController(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->setSpacing(8);
  icon_ = addIcon(layout);
  // The title is a text view like the description, made bold afterwards, so that configure can
  // give it a measured height too.
  title_ = addDescription(layout);
  title_->setFont(sfProBoldFont(13));
  desc_ = addDescription(layout);
  ok_ = new HighLightButton(this);
  stylePrimary(ok_, sfProFont(13), QStringLiteral("OK"), true);
  ok_->setFixedHeight(kButtonHeight);
  layout->addStretch(1);
  layout->addWidget(ok_);
  connect(ok_, &FlatButton::clicked, this, [this] { buttonClicked(ok_); });
  setPreferredContentSize(QSize(kWidth, kFixedHeight));
}

void ErrorAlertViewController::configure(const ErrorAlertParameter& parameter, Callback callback) {
  buttonActionCallback_ = std::move(callback);
  setIcon(icon_, parameter.image);
  setDescription(title_, parameter.title);
  setDescription(desc_, parameter.descContent);
  ok_->setCustomTitle(parameter.okButtonTitle);
  // Measured in the same bold font the constructor gave the title; another font could yield a
  // height that does not fit. Heights of 16 and 32 make a sheet of 16 + 32 + 160 = 208.
  const int titleHeight = calculateTextViewHeight(parameter.title, sfProBoldFont(13), contentWidth());
  const int descHeight = calculateTextViewHeight(parameter.descContent, sfProFont(12), contentWidth());
  title_->setFixedHeight(titleHeight);
  desc_->setFixedHeight(descHeight);
  setPreferredContentSize(QSize(kWidth, titleHeight + descHeight + kFixedHeight));
}

void ErrorAlertViewController::buttonClicked(QObject*) {
  if (buttonActionCallback_) buttonActionCallback_();
}
