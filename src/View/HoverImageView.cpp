/*
 * Keeps four images and two flags, and lets updateImage choose among them whenever one of the
 * setters or a pointer event changes something. The pressed image is the exception: it is put up
 * directly and lasts until the next choice.
 */
#include "View/HoverImageView.h"

#include <QMouseEvent>

HoverImageView::HoverImageView(QWidget* parent) : vc::kit::ImageView(parent) {
  setImageScaling(Scaling::proportionallyUpOrDown);
  updateImage();
}

void HoverImageView::setDefaultImage(const QImage& image) {
  default_ = image;
  updateImage();
}

void HoverImageView::setHoverImage(const QImage& image) {
  hover_ = image;
  updateImage();
}

void HoverImageView::setPressedImage(const QImage& image) {
  pressed_ = image;
  updateImage();
}

void HoverImageView::setDisabledImage(const QImage& image) {
  disabled_ = image;
  updateImage();
}

void HoverImageView::setIsEnable(bool enable) {
  enable_ = enable;
  updateImage();
}

void HoverImageView::updateImage() {
  if (hovering_ && !hover_.isNull()) {
    setImage(hover_);
  } else if (!enable_ && !disabled_.isNull()) {
    setImage(disabled_);
  } else if (enable_) {
    setImage(default_);
  }
}

void HoverImageView::enterEvent(QEnterEvent*) {
  // Without a hover image the flag stays false, so one set while the pointer is already inside
  // waits for the next entry.
  if (!enable_ || hover_.isNull()) return;
  hovering_ = true;
  setImage(hover_);
}

void HoverImageView::leaveEvent(QEvent*) {
  if (!enable_) return;
  hovering_ = false;
  updateImage();
}

void HoverImageView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  event->accept();
  // Nothing records the press, so a setter called while the button is held replaces this image.
  if (enable_ && !pressed_.isNull()) setImage(pressed_);
}

void HoverImageView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  event->accept();
  // Returns to the hover image when the pointer entered earlier and has not left, otherwise to the
  // default one.
  if (enable_) updateImage();
}
