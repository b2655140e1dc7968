/*
 * Shows image_, which comes from a still picture, a bundle drawing or the current frame of a GIF.
 * The setters keep these sources apart by clearing the fields of the others, and draw() tells a
 * drawing by its non-null bundle_. A GIF advances through one-shot timers: scheduleFrame() arms
 * one, and nextFrame() shows the frame and arms the next.
 */
#include "Kit/ImageView.h"

#include <algorithm>

#include "Kit/Bundle.h"

namespace vc::kit {

ImageView::ImageView(QWidget* parent) : View(parent) {}

ImageView::~ImageView() = default;

void ImageView::setImage(const QImage& image) {
  frameTimer_.stop();
  movie_.reset();
  imageName_.clear();
  bundle_ = nullptr;
  sized_ = QImage();
  image_ = image;
  updateGeometry();
  update();
}

bool ImageView::setNamedImage(const QString& name, const Bundle& bundle) {
  QImage own = bundle.image(name);
  if (own.isNull()) return false;
  // setImage() clears the name and the bundle, so both are set after it. Only a pointer to the
  // bundle is kept, so the bundle must live as long as this view shows its drawing.
  setImage(own);
  imageName_ = name;
  bundle_ = &bundle;
  return true;
}

bool ImageView::setGif(const QString& path) {
  auto movie = std::make_unique<QMovie>(path);
  // Tried on a local movie first, so a file that fails leaves the present picture and its timer
  // alone.
  if (!movie->isValid() || !movie->jumpToFrame(0)) return false;
  frameTimer_.stop();
  imageName_.clear();
  bundle_ = nullptr;
  movie_ = std::move(movie);
  image_ = movie_->currentImage();
  scheduleFrame();
  updateGeometry();
  update();
  return true;
}

void ImageView::setAnimates(bool on) {
  animates_ = on;
  if (on) {
    scheduleFrame();
  } else {
    frameTimer_.stop();
  }
}

void ImageView::setImageScaling(Scaling scaling) {
  scaling_ = scaling;
  update();
}

void ImageView::scheduleFrame() {
  // Only a count of exactly 1 is taken as a still: QMovie reports 0 when the format cannot tell
  // its frame count, and such a movie still plays.
  if (!movie_ || !animates_ || movie_->frameCount() == 1) return;
  // The floor of 10 ms keeps a GIF with a frame delay of 0 from firing its timer without pause.
  int delay = std::max(10, movie_->nextFrameDelay());
  frameTimer_.startOnce(Ms(delay), this, [this] { nextFrame(); });
}

void ImageView::nextFrame() {
  if (!movie_) return;
  // Past the last frame the jump fails and play starts again at frame 0, so the GIF loops whatever
  // loop count it carries.
  if (!movie_->jumpToNextFrame()) movie_->jumpToFrame(0);
  image_ = movie_->currentImage();
  update();
  scheduleFrame();
}

// For a 200x100 picture in 50x50 bounds, the proportional modes give 50x25 set 12.5 down,
// axesIndependently gives the full 50x50, and none keeps 200x100, centred and reaching over the
// edges.
QRectF ImageView::imageRect(const QRectF& bounds, QSizeF imageSize, Scaling scaling) {
  if (imageSize.isEmpty()) return {};
  QSizeF size = imageSize;
  switch (scaling) {
    case Scaling::axesIndependently:
      return bounds;
    case Scaling::none:
      break;
    case Scaling::proportionallyDown:
      if (size.width() > bounds.width() || size.height() > bounds.height()) {
        size.scale(bounds.size(), Qt::KeepAspectRatio);
      }
      break;
    case Scaling::proportionallyUpOrDown:
      size.scale(bounds.size(), Qt::KeepAspectRatio);
      break;
  }
  QRectF r(QPointF(), size);
  r.moveCenter(bounds.center());
  return r;
}

QSize ImageView::sizeHint() const { return image_.isNull() ? QSize(16, 16) : image_.size(); }

void ImageView::draw(QPainter& painter) {
  if (image_.isNull()) return;
  QRectF at = imageRect(QRectF(rect()), image_.size(), scaling_);
  if (bundle_ && at.size().toSize() != image_.size()) {
    // A drawing is rendered afresh at the size it is shown at, and kept.
    if (sized_.size() != at.size().toSize()) sized_ = bundle_->image(imageName_, at.size().toSize());
    // If the drawing could not be rendered at this size, the code below scales the picture in
    // image_ instead.
    if (!sized_.isNull()) {
      painter.drawImage(at.topLeft(), sized_);
      return;
    }
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(at, image_);
}

}  // namespace vc::kit
