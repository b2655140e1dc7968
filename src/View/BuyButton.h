// BuyButton: a borderless button whose face is one of four state images
// (StateImageButton), with a title drawn centred over it in `textColor`.
// Presses and releases with a click count above 1 are ignored altogether,
// so a double click clicks once. The title colour is taken from the
// enabled state when the button wakes from its interface file and stays
// until `textColor` is set again; enabling or disabling redraws but changes
// neither the colour nor the image until the next pointer event.
//
// The speed test uses one as its start and stop button.
//
// Threads: main thread only.
#pragma once

#include "View/StateImageButton.h"

class BuyButton : public StateImageButton {
  Q_OBJECT
 public:
  // As an interface file makes it.
  explicit BuyButton(QWidget* parent = nullptr);
  BuyButton(const QImage& defaultImage, const QImage& hoverImage, const QImage& pressedImage,
            const QImage& disabledImage, QWidget* parent = nullptr);

  void awakeFromNib() override;
  QSize sizeHint() const override;

 protected:
  bool ignoresRepeatedClicks() const override { return true; }
  void draw(QPainter& painter) override;
};
