// ImageView: a view that shows one picture, or an animated GIF frame by
// frame (frames advance on the Kit's scheduler while `animates` is on),
// centred and scaled as `imageScaling` says.
//
// Threads: main thread only.
#pragma once

#include <QImage>
#include <QMovie>

#include <memory>

#include "Kit/Scheduler.h"
#include "Kit/View.h"

namespace vc::kit {

class Bundle;

class ImageView : public View {
  Q_OBJECT
 public:
  // The image-scaling values, numbered as the platform's setting numbers them.
  enum class Scaling { proportionallyDown = 0, axesIndependently = 1, none = 2, proportionallyUpOrDown = 3 };

  explicit ImageView(QWidget* parent = nullptr);
  ~ImageView() override;

  // A still picture; drops a GIF that was playing.
  void setImage(const QImage& image);
  // The bundle's drawing `name`, rendered at the size it is shown at; false,
  // and nothing changed, when the bundle has none.
  bool setNamedImage(const QString& name, const Bundle& bundle);
  // The picture shown now (the current frame of a GIF).
  QImage image() const { return image_; }
  // Plays the GIF at `path` (first frame at once); false, and nothing
  // changed, when it cannot be read.
  bool setGif(const QString& path);
  bool isPlayingGif() const { return movie_ != nullptr; }

  bool animates() const { return animates_; }
  void setAnimates(bool on);
  Scaling imageScaling() const { return scaling_; }
  void setImageScaling(Scaling scaling);

  // Where a picture of `imageSize` is drawn in `bounds`.
  static QRectF imageRect(const QRectF& bounds, QSizeF imageSize, Scaling scaling);

  QSize sizeHint() const override;

 protected:
  void draw(QPainter& painter) override;

 private:
  void scheduleFrame();
  void nextFrame();

  QImage image_;
  QString imageName_;  // a drawing of the bundle, rendered at the shown size
  const Bundle* bundle_ = nullptr;
  QImage sized_;  // the drawing at the size it was last shown at
  std::unique_ptr<QMovie> movie_;
  ScheduledTimer frameTimer_;
  bool animates_ = false;
  Scaling scaling_ = Scaling::proportionallyDown;
};

}  // namespace vc::kit
