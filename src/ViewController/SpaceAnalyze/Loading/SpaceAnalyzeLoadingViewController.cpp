/*
 * Builds the column of controls once and leaves the changing texts and the progress to the owner,
 * who reaches them through the getters. Only the animation view is replaced later, when
 * startAnimation() is asked for the other kind of volume. layoutContent() gives every control its
 * place, so it runs on each resize and after such a replacement. The full path is kept in path_,
 * while its label holds a shortened text that is computed from it.
 */
#include "ViewController/SpaceAnalyze/Loading/SpaceAnalyzeLoadingViewController.h"

#include <QFontMetrics>
#include <QPainter>

#include "Shared/AnimationNames.h"
#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Extension/ViewExtension.h"
#include "Extension/Localize.h"
#include "Kit/AnimationView.h"
#include "View/CustomProgressView.h"
#include "View/HighLightButton.h"
#include "ViewController/SpaceAnalyze/Result/View/SpaceAnalyzeLook.h"

using SpaceAnalyzeLook::hex;
using SpaceAnalyzeLook::label;

namespace {
constexpr int kBarHeight = 6;
constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 36;
constexpr char kTrackHex[] = "#E1E6E6";
}  // namespace

SpaceAnalyzeLoadingViewController::SpaceAnalyzeLoadingViewController(bool isExternal, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("SpaceAnalyzeLoadingViewController"));
  containerView_ = new QWidget(this);
  titleLabel_ = label(containerView_, sfProBoldFont(28), hex(AppConstants::blackColorHex), Qt::AlignHCenter);
  subTitleLabel_ = label(containerView_, sfProFont(14), hex(AppConstants::grayColorHex), Qt::AlignHCenter);
  makeAnimation(isExternal);
  messageLabel_ = label(containerView_, sfProFont(13), hex(AppConstants::blackColorHex), Qt::AlignHCenter);
  progress1Label_ = label(containerView_, sfProFont(12), hex(AppConstants::blackColorHex));
  progress2Label_ = label(containerView_, sfProFont(12), hex(AppConstants::grayColorHex), Qt::AlignRight);
  progressView_ = new CustomProgressView(containerView_);
  progressView_->setBgColor(hex(kTrackHex));
  progressView_->setProgressColor(hex(AppConstants::normalBlueBgHex));
  progressView_->setCustomHeight(kBarHeight);
  bevelWithRadius(progressView_, AppConstants::radius3);
  precentLabel_ = label(containerView_, sfProFont(13), hex(AppConstants::grayColorHex), Qt::AlignHCenter);
  pathLabel_ = label(containerView_, sfProFont(13), hex(AppConstants::grayColorHex), Qt::AlignHCenter);
  cancelButton_ = new HighLightButton(containerView_);
  cancelButton_->setObjectName(QStringLiteral("cancelButton"));
  applyPrimaryStyle(cancelButton_, sfProBoldFont(13));
  // The callback is looked up at the click, so the owner may set it at any time after
  // construction.
  connect(cancelButton_, &QAbstractButton::clicked, this, [this] {
    if (cancelButtonOnClick) cancelButtonOnClick();
  });
  setupUI();
  precentLabel_->setText(QStringLiteral("0%"));
}

// Deletes the old view, which ends pointers taken from animationView() earlier; on the first call
// the pointer is null and the delete does nothing. The new view has no geometry yet, so a caller
// outside the constructor has to run layoutContent() afterwards.
void SpaceAnalyzeLoadingViewController::makeAnimation(bool isExternal) {
  delete animation_;
  isExternal_ = isExternal;
  animation_ = new vc::kit::AnimationView(QString::fromLatin1(AnimationName::forSpaceAnalysis(isExternal)), containerView_);
  animation_->setLoopMode(vc::kit::AnimationView::LoopMode::loop);
}

void SpaceAnalyzeLoadingViewController::startAnimation(bool isExternal) {
  progressView_->setProgress(0, false);
  // The same kind of volume keeps its view and place; only a change of kind costs a new one.
  if (isExternal != isExternal_) {
    makeAnimation(isExternal);
    layoutContent();
  }
  // Needed on every start: stopAnimation() hides the view, and a child widget created under a
  // parent already on screen stays hidden until it is shown.
  animation_->show();
  animation_->play();
}

void SpaceAnalyzeLoadingViewController::stopAnimation() {
  animation_->stop();
  animation_->hide();
}

// Writes only the fixed texts, so it can be called again without losing what the owner put into
// the subtitle, message, percentage or path.
void SpaceAnalyzeLoadingViewController::setupUI() {
  titleLabel_->setText(localize("Space Analyzer"));
  progress1Label_->setText(localize("Scanning"));
  progress2Label_->setText(localize("Done"));
  cancelButton_->setCustomTitle(localize("Cancel"));
}

void SpaceAnalyzeLoadingViewController::setPath(const QString& path) {
  path_ = path;
  pathLabel_->setToolTip(path);
  // The limit is kContentWidth because layoutContent() gives the label that width; the tooltip
  // still holds the whole path.
  pathLabel_->setText(QFontMetrics(pathLabel_->font()).elidedText(path, Qt::ElideRight, kContentWidth));
}

void SpaceAnalyzeLoadingViewController::resizeEvent(QResizeEvent*) { layoutContent(); }

void SpaceAnalyzeLoadingViewController::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Qt::white); }

void SpaceAnalyzeLoadingViewController::layoutContent() {
  const int w = kContentWidth;
  int y = 0;
  // Places a full-width control at y and moves y past it and the gap below it.
  auto place = [&](QWidget* view, int height, int gap) {
    view->setGeometry(0, y, w, height);
    y += height + gap;
  };
  place(titleLabel_, 36, 6);
  place(subTitleLabel_, 20, 16);
  if (animation_) animation_->setGeometry((w - kAnimationSide) / 2, y, kAnimationSide, kAnimationSide);
  y += kAnimationSide + 16;
  place(messageLabel_, 20, 24);
  // The two captions share one row, each on half the width, so y moves on only after both are set.
  progress1Label_->setGeometry(0, y, w / 2, 16);
  progress2Label_->setGeometry(w / 2, y, w / 2, 16);
  y += 16 + 6;
  place(progressView_, kBarHeight, 10);
  place(precentLabel_, 18, 4);
  place(pathLabel_, 18, 24);
  cancelButton_->setGeometry((w - kButtonWidth) / 2, y, kButtonWidth, kButtonHeight);
  y += kButtonHeight;
  // Here y is the height of the whole column, 476. In a window 700 high the top is (700 - 476) / 2
  // = 112; in one lower than the column it is 0, which keeps the heading visible.
  containerView_->setGeometry((width() - w) / 2, std::max(0, (height() - y) / 2), w, y);
  // Shortens the stored path again with the label's present font. path_ is assigned to itself on
  // the way, which QString allows.
  setPath(path_);
}
