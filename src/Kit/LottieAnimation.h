// LottieAnimation: one of our vector animations, rendered frame by frame.
// The vector animation player of the screens draws these frames.
//
// Threads: one thread at a time per object; separate objects are independent.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

namespace rlottie {
class Animation;
}

namespace vc::kit {

class Bundle;

class LottieAnimation {
 public:
  // The bundle's animation `name`; null when it has none or it cannot be read.
  static std::unique_ptr<LottieAnimation> load(const QString& name, const Bundle& bundle);
  static std::unique_ptr<LottieAnimation> load(const QString& name);  // from the main bundle
  static std::unique_ptr<LottieAnimation> fromData(const QByteArray& json, const QString& cacheKey);
  ~LottieAnimation();

  QSize size() const { return size_; }  // the drawing's own size
  int frameCount() const;
  double frameRate() const;
  // Frame `index` (wrapped into range) at `size` (its own when empty),
  // premultiplied ARGB on a transparent ground.
  QImage frame(int index, QSize size = {}) const;

 private:
  explicit LottieAnimation(std::unique_ptr<rlottie::Animation> anim);
  std::unique_ptr<rlottie::Animation> anim_;
  QSize size_;
};

}  // namespace vc::kit
