// HoverImageView: an image view whose image follows the pointer: a default,
// a hover, a pressed and a disabled image, and an enabled flag of its own
// (`isEnable`, apart from the widget's). It sends nothing; a click only
// changes its image, and the pointer's presses end at it.
//
// The image shown is picked by the first rule that holds:
//   hovering and a hover image        the hover image
//   disabled and a disabled image     the disabled image
//   enabled                           the default image (none when absent)
//   otherwise                         what is shown stays
// While pressed (enabled, with a pressed image) the pressed image shows.
// Disabled, the pointer changes nothing at all. Setting an image or the
// flag picks again at once.
//
// Threads: main thread only.
#pragma once

#include "Kit/ImageView.h"

class HoverImageView : public vc::kit::ImageView {
  Q_OBJECT
 public:
  explicit HoverImageView(QWidget* parent = nullptr);

  const QImage& defaultImage() const { return default_; }
  void setDefaultImage(const QImage& image);
  const QImage& hoverImage() const { return hover_; }
  void setHoverImage(const QImage& image);
  const QImage& pressedImage() const { return pressed_; }
  void setPressedImage(const QImage& image);
  const QImage& disabledImage() const { return disabled_; }
  void setDisabledImage(const QImage& image);
  bool isEnable() const { return enable_; }
  void setIsEnable(bool enable);
  // Set by the pointer; writing it does not pick the image again.
  bool isHovering() const { return hovering_; }
  void setIsHovering(bool hovering) { hovering_ = hovering; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }

 private:
  void updateImage();

  QImage default_, hover_, pressed_, disabled_;
  bool enable_ = true;
  bool hovering_ = false;
};
