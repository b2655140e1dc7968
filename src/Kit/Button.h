// Button: the Kit's push button, for the controls that handle the mouse
// themselves and paint their own face. What it keeps of the platform button:
// the shown image, drawn centred and scaled down to fit; the action, which is
// QAbstractButton's clicked() signal; and performClick(), which sends it.
//
// The enabled flag is the control's own (see Control): a disabled button
// still takes its mouse events, but performClick() and the keyboard send no
// action while it is disabled.
//
// Threads: main thread only.
#pragma once

#include <QAbstractButton>
#include <QImage>

#include "Kit/Control.h"

namespace vc::kit {

class Button : public Control<QAbstractButton> {
  Q_OBJECT
 public:
  explicit Button(QWidget* parent = nullptr);

  // The image the button shows; a null image shows none.
  const QImage& image() const { return image_; }
  void setImage(const QImage& image);

  // Sends the action (clicked()) at once; does nothing while disabled.
  virtual void performClick();

  // Where an image of `size` is drawn in `bounds`: centred, scaled down
  // (never up) to fit, keeping its proportions.
  static QRectF imageRect(const QRectF& bounds, QSizeF size);
  // The same, scaled up or down to fit.
  static QRectF aspectFitRect(const QRectF& bounds, QSizeF size);

 protected:
  // Draws the image; subclasses draw what they show over it.
  virtual void draw(QPainter& painter);
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  // The platform's press tracking is not used: subclasses handle the mouse.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QImage image_;
};

}  // namespace vc::kit
