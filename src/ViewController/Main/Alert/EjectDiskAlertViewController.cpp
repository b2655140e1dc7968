#include "ViewController/Main/Alert/EjectDiskAlertViewController.h"

#include <QLabel>
#include <QVBoxLayout>

#include "Extension/FontExtension.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"

EjectDiskAlertViewController::EjectDiskAlertViewController(QWidget* parent) : SheetViewController(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->setSpacing(10);
  icon_ = addIcon(layout);
  title_ = addTitle(layout);
  desc_ = addDescription(layout);
  no_ = new BorderButton(this);
  yes_ = new HighLightButton(this);
  stylePrimary(yes_, sfProMediumFont(13), QStringLiteral("Yes"), true);
  styleSecondary(no_, sfProMediumFont(13), QStringLiteral("No"));
  layout->addSpacing(8);
  addButtonRow(layout, no_, yes_);
  connect(yes_, &FlatButton::clicked, this, [this] { buttonClicked(yes_); });
  connect(no_, &FlatButton::clicked, this, [this] { buttonClicked(no_); });
  setPreferredContentSize(QSize(kWidth, kFixedHeight));
}

void EjectDiskAlertViewController::configure(const EjectDiskAlertParameter& parameter, Callback callback) {
  buttonActionCallback_ = std::move(callback);
  setIcon(icon_, parameter.image);
  title_->setText(parameter.title);
  setDescription(desc_, parameter.descContent);
  yes_->setCustomTitle(parameter.yesButtonTitle);
  no_->setCustomTitle(parameter.noButtonTitle);
  const int h = calculateTextViewHeight(parameter.descContent, sfProFont(12), contentWidth());
  desc_->setFixedHeight(h);
  setPreferredContentSize(QSize(kWidth, h + kFixedHeight));
}

void EjectDiskAlertViewController::buttonClicked(QObject* sender) {
  if (!buttonActionCallback_) return;
  if (sender == yes_) {
    buttonActionCallback_(ButtonType::yes);
  } else if (sender == no_) {
    buttonActionCallback_(ButtonType::no);
  }
}
