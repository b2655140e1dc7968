/*
 * Wraps an rlottie animation that has passed checks on its length and size, and renders single
 * frames of it into images. Both load() forms lead to fromData(), the one place where objects are
 * made, so frame() can rely on at least one frame and a non-empty natural size.
 */
#include "Kit/LottieAnimation.h"

#include <rlottie.h>

#include "Kit/Bundle.h"

namespace vc::kit {

LottieAnimation::LottieAnimation(std::unique_ptr<rlottie::Animation> anim) : anim_(std::move(anim)) {
  size_t w = 0, h = 0;
  anim_->size(w, h);
  size_ = QSize(int(w), int(h));
}

// Defined here because the header only forward-declares rlottie::Animation, and unique_ptr needs
// the full type to delete it.
LottieAnimation::~LottieAnimation() = default;

std::unique_ptr<LottieAnimation> LottieAnimation::fromData(const QByteArray& json, const QString& cacheKey) {
  if (json.isEmpty()) return nullptr;
  // Not cached by rlottie: our own objects keep what they need.
  auto anim = rlottie::Animation::loadFromData(json.toStdString(), cacheKey.toStdString(), "", false);
  // Refusing zero frames also keeps the modulo in frame() from dividing by zero.
  if (!anim || anim->totalFrame() == 0) return nullptr;
  std::unique_ptr<LottieAnimation> out(new LottieAnimation(std::move(anim)));
  // The limit applies to each side of the natural size: 4096 x 4096 passes, 4097 x 10 does not. A
  // size passed to frame() is not held to it.
  if (out->size_.isEmpty() || out->size_.width() > 4096 || out->size_.height() > 4096) return nullptr;
  return out;
}

std::unique_ptr<LottieAnimation> LottieAnimation::load(const QString& name, const Bundle& bundle) {
  return fromData(bundle.animationData(name), name);
}

std::unique_ptr<LottieAnimation> LottieAnimation::load(const QString& name) { return load(name, Bundle::main()); }

int LottieAnimation::frameCount() const { return int(anim_->totalFrame()); }

double LottieAnimation::frameRate() const { return anim_->frameRate(); }

QImage LottieAnimation::frame(int index, QSize size) const {
  if (size.isEmpty()) size = size_;
  int count = frameCount();
  // C++'s remainder keeps the sign, hence the added count: with 60 frames, -1 becomes 59 and 125
  // becomes 5.
  index = ((index % count) + count) % count;
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  anim_->renderSync(size_t(index),
                    rlottie::Surface(reinterpret_cast<uint32_t*>(out.bits()), size_t(size.width()),
                                     size_t(size.height()), size_t(out.bytesPerLine())));
  return out;
}

}  // namespace vc::kit
