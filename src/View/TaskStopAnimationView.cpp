/*
 * Builds the overlay panels, keeps their contents centred and moves one shared animation view into
 * whichever frame the panel supplies. The base class holds the animation and swallows the mouse
 * events; each subclass sets the frame and places it on a resize before the base fits the
 * animation to it. The title panel can also be moved onto a target widget and back, laying itself
 * out from the measured title width each time.
 */
#include "View/TaskStopAnimationView.h"

#include <QMouseEvent>

#include "Shared/AnimationNames.h"
#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Extension/ViewExtension.h"
#include "Tools/TextHelper.h"
#include "View/Theme.h"

AnimationOverlayView::AnimationOverlayView(const QColor& bgColor, QWidget* parent)
    : View(parent),
      bgColor_(bgColor),
      loading_(new vc::kit::AnimationView(QLatin1String(AnimationName::buyLoadingAnimation), this)) {
  loading_->hide();
  setBackGroundColor(this, bgColor_);
  bevelWithRadius(this, AppConstants::radius8);
}

void AnimationOverlayView::setBgColor(const QColor& color) {
  bgColor_ = color;
  setBackGroundColor(this, bgColor_);
}

void AnimationOverlayView::startAnimation() {
  if (!animationBg_) return;
  // setParent hides the widget it moves, so show() has to follow even when the animation was
  // visible before. From here on the frame owns the animation, and deleting the frame deletes it
  // too.
  loading_->setParent(animationBg_);
  loading_->setGeometry(animationBg_->rect());
  loading_->show();
  loading_->setLoopMode(vc::kit::AnimationView::LoopMode::loop);
  loading_->play();
}

void AnimationOverlayView::stopAnimation() { loading_->stop(); }

void AnimationOverlayView::resizeEvent(QResizeEvent*) {
  // Until startAnimation has moved it, the animation is still a child of the panel, and the
  // frame's rect would be in the wrong coordinates for it.
  if (animationBg_ && loading_->parentWidget() == animationBg_) loading_->setGeometry(animationBg_->rect());
}

// The panel takes the mouse and does nothing with it.
void AnimationOverlayView::mousePressEvent(QMouseEvent* event) { event->accept(); }
void AnimationOverlayView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void AnimationOverlayView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void AnimationOverlayView::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

// contentBg_ is declared before titleLabel_ in the class, so it is built first and can serve as
// the label's parent here. Swapping the two declarations would pass an uninitialised pointer.
TaskStopAnimationView::TaskStopAnimationView(QWidget* parent)
    : AnimationOverlayView(Theme::standard().taskStopOverlay, parent),
      contentBg_(new vc::kit::View(this)),
      titleLabel_(new QLabel(contentBg_)) {
  setAnimationBgView(new vc::kit::View(contentBg_));
  contentBg_->hide();  // nothing is laid out until a title is set
  titleLabel_->setTextFormat(Qt::PlainText);
  titleLabel_->setFont(sfProFont(kTitleFontSize));
  titleLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QPalette p = titleLabel_->palette();
  p.setColor(QPalette::WindowText, Theme::standard().white);
  titleLabel_->setPalette(p);
  setBackGroundColor(titleLabel_, Theme::standard().clear);
  setBackGroundColor(contentBg_, Theme::standard().clear);
}

vc::kit::NibObjects TaskStopAnimationView::makeNib() {
  return vc::kit::NibObjects::of(std::make_unique<TaskStopAnimationView>());
}

// Moving to the new parent hides the panel, hence the show() afterwards, and raise() puts it above
// the target's other children. The title is first laid out in the panel's old size; if setGeometry
// changes that size, the resize event centres the box again.
void TaskStopAnimationView::cover(QWidget* target, const QString& title) {
  setParent(target);
  setCustomTitle(title);
  setGeometry(target->rect());
  show();
  raise();
  startAnimation();
}

// Once the panel is a child of home, deleting the covered widget no longer deletes the panel with
// it.
void TaskStopAnimationView::uncover(QWidget* home) {
  stopAnimation();
  setParent(home);
  hide();
}

void TaskStopAnimationView::setCustomTitle(const QString& title) {
  customTitle_ = title;
  update();
  setupUI(title);
}

// The title and animation rectangles are relative to the content box, not to bounds. For bounds of
// 200 by 40, a title 60 wide and a space of 5, the box is 81 by 32 at (59.5, 4), the title sits at
// (0, 8) and the animation at (65, 8).
TaskStopAnimationView::Layout TaskStopAnimationView::layout(const QRectF& bounds, double titleWidth, double space) {
  QRectF content(0, 0, titleWidth + space + kAnimationSide, kContentHeight);
  content.moveCenter(bounds.center());
  double middle = kContentHeight / 2;
  QRectF title(0, middle - kTitleHeight / 2, titleWidth, kTitleHeight);
  QRectF animation(titleWidth + space, middle - kAnimationSide / 2, kAnimationSide, kAnimationSide);
  return {content, title, animation};
}

void TaskStopAnimationView::setupUI(const QString& title) {
  // Setting a title again lays the box out afresh for it.
  titleWidth_ = TextHelper::widthOfString(title, sfProFont(kTitleFontSize));
  titleLabel_->setText(title);
  contentBg_->show();
  placeContent();
}

// Rounds the box outward, so 59.5 to 140.5 becomes 59 to 141 and the animation is not trimmed at
// its right edge. space_ is read here, so a changed gap shows at the next title or resize.
void TaskStopAnimationView::placeContent() {
  Layout l = layout(QRectF(rect()), titleWidth_, space_);
  contentBg_->setGeometry(l.content.toAlignedRect());
  titleLabel_->setGeometry(l.title.toRect());
  animationBgView()->setGeometry(l.animation.toRect());
}

void TaskStopAnimationView::resizeEvent(QResizeEvent* event) {
  // isHidden() reports only the box's own hidden state, so a box with a title is placed even while
  // the panel around it is not yet shown.
  if (!contentBg_->isHidden()) placeContent();
  AnimationOverlayView::resizeEvent(event);
}

NTFSConvertAnimationView::NTFSConvertAnimationView(QWidget* parent)
    : AnimationOverlayView(Theme::standard().convertOverlay, parent) {}

vc::kit::NibObjects NTFSConvertAnimationView::makeNib() {
  auto panel = std::make_unique<NTFSConvertAnimationView>();
  panel->setAnimationBgView(new vc::kit::View(panel.get()));  // the outlet
  return vc::kit::NibObjects::of(std::move(panel));
}

// The frame is centred first because the base handler copies the frame's new rect to the
// animation.
void NTFSConvertAnimationView::resizeEvent(QResizeEvent* event) {
  if (QWidget* frame = animationBgView()) {
    QRect r(0, 0, int(kAnimationSide), int(kAnimationSide));
    r.moveCenter(rect().center());
    frame->setGeometry(r);
  }
  AnimationOverlayView::resizeEvent(event);
}
