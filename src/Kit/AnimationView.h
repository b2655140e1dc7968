// AnimationView: the vector animation player. It draws one of the bundle's
// animations scaled to fit its bounds, frame by frame at the animation's
// frame rate on the Kit's scheduler, once or in a loop.
//
// Threads: main thread only.
#pragma once

#include <functional>
#include <memory>

#include "Kit/LottieAnimation.h"
#include "Kit/Scheduler.h"
#include "Kit/View.h"

namespace vc::kit {

class Bundle;

class AnimationView : public View {
  Q_OBJECT
 public:
  enum class LoopMode { playOnce, loop };

  // The animation `name` of `bundle`; an unknown name shows nothing.
  explicit AnimationView(const QString& name, const Bundle& bundle, QWidget* parent = nullptr);
  explicit AnimationView(const QString& name, QWidget* parent = nullptr);  // from the main bundle
  ~AnimationView() override;

  bool hasAnimation() const { return animation_ != nullptr; }
  LoopMode loopMode() const { return loopMode_; }
  void setLoopMode(LoopMode mode) { loopMode_ = mode; }

  // Plays from the current frame; `completion` runs when a single play ends
  // (never in a loop, and not when stopped).
  void play(std::function<void()> completion = {});
  // Stops on the current frame.
  void stop();
  bool isPlaying() const { return timer_.isActive(); }
  int currentFrame() const { return frame_; }

  QSize sizeHint() const override;

 protected:
  void draw(QPainter& painter) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void advance();

  std::unique_ptr<LottieAnimation> animation_;
  LoopMode loopMode_ = LoopMode::playOnce;
  int frame_ = 0;
  QImage rendered_;  // frame_ at the current size
  int renderedFrame_ = -1;
  std::function<void()> completion_;
  ScheduledTimer timer_;
};

}  // namespace vc::kit
