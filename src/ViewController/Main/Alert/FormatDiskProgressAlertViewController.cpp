#include "ViewController/Main/Alert/FormatDiskProgressAlertViewController.h"

#include <QVBoxLayout>

#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "View/DiskFormatProgressView.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"

using namespace AppConstants;

FormatDiskProgressAlertViewController::FormatDiskProgressAlertViewController(QWidget* parent)
    : SheetViewController(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kMargin, kMargin + 10, kMargin, kMargin);
  layout->setSpacing(14);
  title_ = addDescription(layout);
  title_->setFont(sfProBoldFont(13));
  progress_ = new DiskFormatProgressView(this);
  progress_->setFixedHeight(kBarHeight);
  layout->addWidget(progress_);
  desc_ = addDescription(layout);
  finish_ = new HighLightButton(this);
  finish_->setFixedHeight(kButtonHeight);
  stylePrimary(finish_, sfProMediumFont(13), localize("Finish"), false);
  layout->addStretch(1);
  layout->addWidget(finish_);
  connect(finish_, &FlatButton::clicked, this, [this] { buttonClicked(finish_); });
  setPreferredContentSize(QSize(kWidth, kFixedHeight));
}

void FormatDiskProgressAlertViewController::configure(const FormatDiskProgressAlertParameter& parameter) {
  setDescription(title_, parameter.title);
  setDescription(desc_, parameter.descContent);
  resize();
}

void FormatDiskProgressAlertViewController::resize() {
  const int titleHeight = calculateTextViewHeight(title_->toPlainText(), sfProBoldFont(13), contentWidth()) + 2;
  const int descHeight = calculateTextViewHeight(desc_->toPlainText(), sfProFont(12), contentWidth()) + 3;
  title_->setFixedHeight(titleHeight);
  desc_->setFixedHeight(descHeight);
  setPreferredContentSize(QSize(kWidth, titleHeight + descHeight + kFixedHeight));
}

void FormatDiskProgressAlertViewController::startAnimation() {
  progress_->setBgColor(colorWithHex("#F2F2F2"));
  progress_->setProgressColor(colorWithHex("#5F91C9"));
  progress_->setCustomHeight(kBarHeight);
  progress_->setCornerRadius(kBarHeight / 2.0);
  progress_->setProgress(0);
  progress_->setCanMoveScale(0.33);
  progress_->startAnimation();
}

void FormatDiskProgressAlertViewController::stopAnimation() { progress_->stopAnimation(); }

void FormatDiskProgressAlertViewController::setFailure(const QString& message) {
  failed_ = true;
  progress_->stopAnimation();
  progress_->setProgressColor(colorWithHex(redColorHex));
  setDescription(desc_, message);
  QPalette p = desc_->palette();
  p.setColor(QPalette::Text, colorWithHex(redColorHex));
  desc_->setPalette(p);
  resize();
}

void FormatDiskProgressAlertViewController::finishButtonCallback(Callback callback) {
  buttonActionCallback_ = std::move(callback);
}

void FormatDiskProgressAlertViewController::buttonClicked(QObject* sender) {
  if (sender == finish_ && buttonActionCallback_) buttonActionCallback_();
}

void FormatDiskProgressAlertViewController::hideEvent(QHideEvent* event) {
  progress_->stopAnimation();
  SheetViewController::hideEvent(event);
}
