// SelectPackageButton: a borderless button with a small named icon at its
// left and a title after it, both centred vertically, over a state image
// (StateImageButton; its owners give it plain-colour images that act as its
// background). Unlike BuyButton it follows its enabled state at once: the
// title colour is updated whenever the enabled state is set (to
// `normalTitleColor`, else "#057AFF", or `disabledTitleColor`, else
// "#999999"), and the icon is `normalImageName` or `disabledImageName` at
// every drawing. Without a title, or without an icon of that name, only the
// state image is drawn. Presses and releases of a double click change the
// image like any other; only a release with a click count of 1 clicks.
//
// Threads: main thread only.
#pragma once

#include <QSize>

#include "View/StateImageButton.h"

class SelectPackageButton : public StateImageButton {
  Q_OBJECT
 public:
  static constexpr const char* kFallbackNormalTitleHex = "#057AFF";
  static constexpr const char* kFallbackDisabledTitleHex = "#999999";

  // As an interface file makes it.
  explicit SelectPackageButton(QWidget* parent = nullptr);
  SelectPackageButton(const QImage& normalImage, const QImage& hoverImage, const QImage& pressedImage,
                      const QImage& disabledImage, QWidget* parent = nullptr);

  std::optional<QString> normalImageName;
  std::optional<QString> disabledImageName;
  std::optional<QSize> imageSize;

  double spacing() const { return spacing_; }
  void setSpacing(double spacing);
  double leftMargin() const { return leftMargin_; }
  void setLeftMargin(double margin);

  void awakeFromNib() override;
  QSize sizeHint() const override;

  // Where the icon and the title go in a button `height` high (pure).
  struct Placement {
    QPointF icon;
    QPointF title;
  };
  static Placement place(double height, double leftMargin, double spacing, QSizeF icon, QSizeF title);

 protected:
  void enabledChanged() override;
  void draw(QPainter& painter) override;

 private:
  void updateColors();

  double spacing_ = 4;
  double leftMargin_ = 10;
};
