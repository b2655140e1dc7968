// StateImageButton: what the image-and-title state buttons (BuyButton,
// SelectPackageButton) share: four state images, one of which the pointer
// puts in place as the button's image, a title drawn over it, and a click
// on the release of a single click. The platform's press tracking is not
// used.
//
//   event            enabled         disabled
//   pointer enters   hoverImage      disabledImage
//   pointer leaves   defaultImage    disabledImage
//   press            pressedImage    disabledImage
//   release          defaultImage    disabledImage, and then the click
//                                    when the click count is 1
//
// An absent image leaves the shown one as it is - a missing candidate never
// blanks the button. The click is sent wherever the pointer is released;
// a disabled button sends no action (performClick() does nothing then).
// The state images are drawn scaled to fit the bounds, keeping their
// proportions.
//
// Threads: main thread only.
#pragma once

#include <QColor>
#include <QFont>

#include <optional>

#include "Kit/Button.h"

class StateImageButton : public vc::kit::Button {
  Q_OBJECT
 public:
  explicit StateImageButton(QWidget* parent = nullptr);

  QImage defaultImage;
  QImage hoverImage;
  QImage pressedImage;
  QImage disabledImage;
  std::optional<QColor> normalTitleColor;
  std::optional<QColor> disabledTitleColor;
  std::optional<QFont> titleFont;

  std::optional<QString> customTitle() const { return customTitle_; }
  void setCustomTitle(std::optional<QString> title);
  QColor textColor() const { return textColor_; }
  void setTextColor(const QColor& color);
  // Replaces the four images and shows the one of the current state.
  void setStateImages(const QImage& normal, const QImage& hover, const QImage& pressed, const QImage& disabled);

  // The font the title is drawn in.
  QFont titleFontOrOwn() const { return titleFont.value_or(font()); }

 protected:
  // BuyButton ignores presses and releases with a click count above 1.
  virtual bool ignoresRepeatedClicks() const { return false; }
  void drawStateImage(QPainter& painter);

  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void showIfPresent(const QImage& candidate);

  std::optional<QString> customTitle_ = QString();
  QColor textColor_{Qt::white};
};
