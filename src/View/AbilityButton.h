// AbilityButton: the wide image-and-title button with which the main window
// offers a feature. It fills its whole bounds with `highlightBackgroundColor`
// while its state is on (its feature is the one shown) and with
// `normalBackgroundColor` otherwise, draws a small named image at the left,
// centred vertically, and shows `customTitle` after it in a one-line field
// that cuts the title with "…" when it does not fit (the whole title stays
// in the tool tip).
//
// Places, by a design width of 260 whatever the button's own width:
//   image   x = leftSpace
//   title   x = leftSpace + image width + betweenSpace,
//           width = 260 - leftSpace - image width - betweenSpace - 10
// Before an image is known (and while the title, the image name or the
// image is missing) the title keeps its place from awakeFromNib: 36 points
// in, 214 wide. The field takes `titleFont` and `titleColor` in
// awakeFromNib only.
//
// The title field is the button's child from the start, shown once
// awakeFromNib has styled and placed it.
//
// It has no hover or press look of its own: a click is the ordinary push
// button's (clicked()); the owner marks the feature shown through `state`.
// A disabled button sends nothing.
//
// Threads: main thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QSize>

#include <optional>

#include "Kit/Button.h"
#include "View/CanTruncatedTextField.h"

class AbilityButton : public vc::kit::Button {
  Q_OBJECT
 public:
  static constexpr double kDesignWidth = 260;
  static constexpr double righttSpace = 10;

  explicit AbilityButton(QWidget* parent = nullptr);

  CanTruncatedTextField* textfield() const { return textfield_; }
  std::optional<QString> imageName;
  std::optional<QSize> imageSize;
  std::optional<QFont> titleFont;
  std::optional<QColor> titleColor;

  std::optional<QString> customTitle() const { return customTitle_; }
  void setCustomTitle(std::optional<QString> title);
  double leftSpace() const { return leftSpace_; }
  void setLeftSpace(double space);
  double betweenSpace() const { return betweenSpace_; }
  void setBetweenSpace(double space);
  QColor normalBackgroundColor() const { return normal_; }
  void setNormalBackgroundColor(const QColor& color);
  QColor highlightBackgroundColor() const { return highlight_; }
  void setHighlightBackgroundColor(const QColor& color);

  bool state() const { return on_; }
  void setState(bool on);

  void awakeFromNib() override;

  // Where the title field goes after an image `imageWidth` wide (pure).
  static QRectF titleFrame(double leftSpace, double imageWidth, double betweenSpace, double height);

 protected:
  void draw(QPainter& painter) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QImage shownImage() const;

  CanTruncatedTextField* textfield_;
  std::optional<QString> customTitle_;
  double leftSpace_ = 10;
  double betweenSpace_ = 8;
  QColor normal_{Qt::transparent};
  QColor highlight_{Qt::transparent};
  bool on_ = false;
};
