#include "ViewController/Alert/AlertViewController.h"

#include <QLabel>
#include <QVBoxLayout>

#include "Extension/FontExtension.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"

AlertViewController::AlertViewController(QWidget* parent) : SheetViewController(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->setSpacing(10);
  icon_ = addIcon(layout);
  title_ = addTitle(layout);
  desc_ = addDescription(layout);
  sure_ = new HighLightButton(this);
  cancel_ = new BorderButton(this);
  stylePrimary(sure_, sfProFont(13), QStringLiteral("Yes"), true);
  styleSecondary(cancel_, sfProFont(13), QStringLiteral("No"));
  layout->addSpacing(8);
  addButtonRow(layout, cancel_, sure_);
  connect(sure_, &FlatButton::clicked, this, [this] { buttonClicked(sure_); });
  connect(cancel_, &FlatButton::clicked, this, [this] { buttonClicked(cancel_); });
  setPreferredContentSize(QSize(kWidth, kFixedHeight));
}

void AlertViewController::configure(const AlertParameter& parameter, Callback callback) {
  buttonActionCallback_ = std::move(callback);
  setIcon(icon_, parameter.image);
  title_->setText(parameter.title);
  setDescription(desc_, parameter.descContent);
  sure_->setCustomTitle(parameter.sureButtonTitle);
  cancel_->setCustomTitle(parameter.cancelButtonTitle);
  const int h = calculateTextViewHeight(parameter.descContent, sfProFont(12), contentWidth());
  desc_->setFixedHeight(h);
  setPreferredContentSize(QSize(kWidth, h + kFixedHeight));
}

void AlertViewController::buttonClicked(QObject* sender) {
  if (!buttonActionCallback_) return;
  if (sender == cancel_) {
    buttonActionCallback_(ButtonType::cancel);
  } else if (sender == sure_) {
    buttonActionCallback_(ButtonType::sure);
  }
}
