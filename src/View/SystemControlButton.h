// SystemControlButton: the image button with which windows and sheets offer
// their own close, minimise and zoom controls. Its face is one of four
// images picked by what the pointer does; a single click (a release whose
// click count is 1, wherever the pointer is then) runs `onClick`. The
// platform's press tracking and action are not used for the mouse.
//
//   event            enabled         disabled
//   pointer enters   hoverImage      disabledImage
//   pointer leaves   normalImage     disabledImage
//   press            pressedImage    disabledImage
//   release          normalImage     disabledImage
//
// An absent candidate leaves the face as it is. A disabled button does
// nothing on a click. Changing the enabled state shows the normal image
// until the next pointer event picks another.
//
// Threads: main thread only; onClick runs inside the release's handling.
#pragma once

#include <functional>

#include "Kit/Button.h"

class SystemControlButton : public vc::kit::Button {
  Q_OBJECT
 public:
  enum class PointerEvent { enter, leave, press, release };

  explicit SystemControlButton(QWidget* parent = nullptr);

  QImage normalImage;
  QImage hoverImage;
  QImage pressedImage;
  QImage disabledImage;
  std::function<void()> onClick;

  void awakeFromNib() override;
  // Each image's picture from the bundle by name (a missing name gives none).
  void setImageNames(const QString& normal, const QString& hover, const QString& pressed,
                     const QString& disabled);

  QSize sizeHint() const override;

 protected:
  // Puts the face that `event` picks in place.
  virtual void showFace(PointerEvent event);
  void enabledChanged() override;

  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};
