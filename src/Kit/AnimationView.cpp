/*
 * Steps a frame index on a repeating timer and paints that frame centred in the view. The timer
 * started by play calls advance, which moves frame_ and asks for a repaint; draw renders again
 * only when the frame or the target size has changed.
 */
#include "Kit/AnimationView.h"

#include <algorithm>
#include <cmath>

#include "Kit/Bundle.h"

namespace vc::kit {

AnimationView::AnimationView(const QString& name, const Bundle& bundle, QWidget* parent)
    : View(parent), animation_(LottieAnimation::load(name, bundle)) {}

AnimationView::AnimationView(const QString& name, QWidget* parent) : AnimationView(name, Bundle::main(), parent) {}

AnimationView::~AnimationView() = default;

void AnimationView::play(std::function<void()> completion) {
  if (!animation_) return;
  completion_ = std::move(completion);
  // Without a usable rate 25 is taken, a step of 40 ms; a rate of 30 rounds to 33 ms.
  double rate = animation_->frameRate() > 0 ? animation_->frameRate() : 25;
  timer_.startRepeating(Ms(std::max<long long>(1, std::llround(1000 / rate))), this, [this] { advance(); });
}

void AnimationView::stop() {
  timer_.stop();
  completion_ = nullptr;
}

void AnimationView::advance() {
  int last = animation_->frameCount() - 1;
  if (frame_ < last) {
    ++frame_;
  } else if (loopMode_ == LoopMode::loop) {
    frame_ = 0;
  } else {
    timer_.stop();
    // Emptied before the call, so a completion that calls play can store a new one without losing
    // it here.
    auto done = std::move(completion_);
    completion_ = nullptr;
    if (done) done();
    return;
  }
  update();
}

QSize AnimationView::sizeHint() const { return animation_ ? animation_->size() : QSize(16, 16); }

void AnimationView::resizeEvent(QResizeEvent*) { renderedFrame_ = -1; }

void AnimationView::draw(QPainter& painter) {
  if (!animation_ || width() <= 0 || height() <= 0) return;
  QSizeF fitted = QSizeF(animation_->size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
  // In a very narrow view a side could round to 0; one pixel is kept.
  QSize target = fitted.toSize().expandedTo(QSize(1, 1));
  if (renderedFrame_ != frame_ || rendered_.size() != target) {
    rendered_ = animation_->frame(frame_, target);
    renderedFrame_ = frame_;
  }
  painter.drawImage(QPointF((width() - target.width()) / 2.0, (height() - target.height()) / 2.0), rendered_);
}

}  // namespace vc::kit
