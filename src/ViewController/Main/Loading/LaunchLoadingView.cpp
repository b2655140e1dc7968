/*
 * Builds the picture, the error strip and the Retry button as children and places them by hand
 * around the view's centre. The error parts start hidden until showErrorTips() reveals them, and a
 * click on Retry reaches the owner through retryButtonClickHandler. The picture plays only between
 * showEvent() and hideEvent(). Positions depend on the measured text as well as on the view's
 * size, so a text change and a resize both end in layoutParts().
 */
#include "ViewController/Main/Loading/LaunchLoadingView.h"

#include <QPainter>

#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Kit/AnimationView.h"
#include "View/HighLightButton.h"

namespace {
constexpr int kPicture = 160;
constexpr int kStripHeight = 32;
constexpr int kRetryWidth = 120;
constexpr int kRetryHeight = 32;
}  // namespace

LaunchLoadingView::LaunchLoadingView(QWidget* parent)
    : vc::kit::View(parent),
      loadingImageView_(new vc::kit::AnimationView(QStringLiteral("launchLoadingAnimation"), this)),
      errorTipsLabel_(new QLabel(this)),
      retryButton_(new HighLightButton(this)) {
  loadingImageView_->setLoopMode(vc::kit::AnimationView::LoopMode::loop);
  errorTipsLabel_->setAlignment(Qt::AlignCenter);
  errorTipsLabel_->setFont(sfProFont(13));
  errorTipsLabel_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: #FFD8D7; border-radius: %2px; }")
                                     .arg(QString::fromLatin1(AppConstants::blackColorHex))
                                     .arg(int(AppConstants::radius16)));
  retryButton_->setTitleFont(sfProFont(13));
  retryButton_->setNormalTitleColor(Qt::white);
  retryButton_->setHoverTitleColor(Qt::white);
  retryButton_->setNormalBackgroundColor(colorWithHex(AppConstants::normalBlueBgHex));
  retryButton_->setHoverBackgroundColor(colorWithHex(AppConstants::hoverBlueBgHex));
  retryButton_->setPressedBackgroundColor(colorWithHex(AppConstants::pressBlueBgHex));
  retryButton_->setDisabledBackgroundColor(colorWithHex(AppConstants::dissableBlueBgHex));
  retryButton_->setDisabledTextColor(Qt::white);
  retryButton_->layer().setCornerRadius(AppConstants::radius8);
  retryButton_->setEnabled(true);
  connect(retryButton_, &QAbstractButton::clicked, this, [this] { retryButtonClicked(); });
  // localizer is still empty here, so the first texts come from localize(); an owner that sets it
  // later has to call changeTextDisplay() again.
  changeTextDisplay();
  showErrorTips(false);
}

void LaunchLoadingView::showErrorTips(bool show) {
  errorTipsLabel_->setVisible(show);
  retryButton_->setVisible(show);
}

void LaunchLoadingView::changeTextDisplay() {
  auto tr = [this](const char* english) { return localizer ? localizer(english) : localize(english); };
  const QString text = tr("An error occurred while enumerating disk information!");
  errorTipsLabel_->setText(text);
  retryButton_->setCustomTitle(tr("Retry"));
  // Measured in the label's own font and rounded up, so a width of 300.2 gives 301 + 40 = 341,
  // about 20 points free on either side.
  errorTipsLabelWidth_ = int(std::ceil(QFontMetricsF(sfProFont(13)).horizontalAdvance(text))) + 40;
  layoutParts();
}

void LaunchLoadingView::retryButtonClicked() {
  // isHidden() looks at the button's own flag, so a direct call does nothing while the error parts
  // are hidden.
  if (retryButton_->isHidden()) return;
  if (retryButtonClickHandler) retryButtonClickHandler();
}

void LaunchLoadingView::draw(QPainter& painter) { painter.fillRect(rect(), colorWithHex(AppConstants::loadingVCBgHex)); }

void LaunchLoadingView::resizeEvent(QResizeEvent* event) {
  vc::kit::View::resizeEvent(event);
  layoutParts();
}

void LaunchLoadingView::showEvent(QShowEvent* event) {
  vc::kit::View::showEvent(event);
  // A repeated show event leaves a running loop alone.
  if (!loadingImageView_->isPlaying()) loadingImageView_->play();
}

void LaunchLoadingView::hideEvent(QHideEvent* event) {
  loadingImageView_->stop();
  vc::kit::View::hideEvent(event);
}

void LaunchLoadingView::layoutParts() {
  const int cx = width() / 2;
  // In a view of 800 by 600 the picture's top is 300 - 80 - 40 = 180, the strip starts at 356 and
  // the button at 408.
  const int top = height() / 2 - kPicture / 2 - 40;
  loadingImageView_->setGeometry(cx - kPicture / 2, top, kPicture, kPicture);
  errorTipsLabel_->setGeometry(cx - errorTipsLabelWidth_ / 2, top + kPicture + 16, errorTipsLabelWidth_, kStripHeight);
  retryButton_->setGeometry(cx - kRetryWidth / 2, top + kPicture + 16 + kStripHeight + 20, kRetryWidth, kRetryHeight);
}
