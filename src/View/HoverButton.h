// HoverButton: a push button drawn as an image - a default, a hover and a
// pressed one - scaled to fit its bounds. It sends its action (clicked())
// on a single click: a release whose click count is 1, wherever the pointer
// is then. The platform's press tracking is not used.
//
//   pointer enters   hoverImage        pointer leaves   defaultImage
//   press            pressedImage      release          defaultImage, click
//
// An absent image leaves the shown one as it is; setting an image shows
// nothing new until the next pointer event (or awakeFromNib for the default
// one). Disabled, it still changes its images but sends no action.
//
// Threads: main thread only.
#pragma once

#include "Kit/Button.h"

class HoverButton : public vc::kit::Button {
  Q_OBJECT
 public:
  // As an interface file makes it: no images yet.
  explicit HoverButton(QWidget* parent = nullptr);
  HoverButton(const QImage& defaultImage, const QImage& hoverImage, const QImage& pressedImage,
              QWidget* parent = nullptr);

  QImage defaultImage;
  QImage hoverImage;
  QImage pressedImage;

  void awakeFromNib() override;
  QSize sizeHint() const override;

 protected:
  void draw(QPainter& painter) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void showIfPresent(const QImage& candidate);
};
