// BorderButton: the outlined push button of the secondary action, beside a
// HighLightButton. Painted and clicked as FlatButton says; its title has one
// colour that does not follow the pointer, and its layer carries a border
// and a corner radius of its own. Writing isEnabled only redraws: the
// drawing itself picks the disabled colours.
//
// Threads: main thread only.
#pragma once

#include "View/FlatButton.h"

class BorderButton : public FlatButton {
  Q_OBJECT
 public:
  static constexpr int kDefaultFontSize = 13;

  explicit BorderButton(QWidget* parent = nullptr);

  void setTitleFont(const std::optional<QFont>& font) { setTitleFontValue(font); }
  std::optional<QColor> titleColor() const { return titleColor_; }
  void setTitleColor(const std::optional<QColor>& color);

  QColor normalBackgroundColor() const { return normalBackgroundColor_; }
  void setNormalBackgroundColor(const QColor& color);
  QColor hoverBackgroundColor() const { return hoverBackgroundColor_; }
  void setHoverBackgroundColor(const QColor& color);
  QColor pressedBackgroundColor() const { return pressedBackgroundColor_; }
  void setPressedBackgroundColor(const QColor& color);
  QColor disabledBackgroundColor() const { return disabledBackgroundColor_; }
  void setDisabledBackgroundColor(const QColor& color);
  QColor disabledTextColor() const { return disabledTextColor_; }
  void setDisabledTextColor(const QColor& color);

  QColor borderColor() const { return borderColor_; }
  void setBorderColor(const QColor& color);
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);

 protected:
  QColor currentFill() const override;
  QColor currentTitleColor() const override;
  void pointerEntered() override;
  void pointerExited() override;
  void pressed() override;
  void released() override;
  void awakeFromNib() override;

 private:
  void setFill(const QColor& enabledFill);
  void applyLayer();

  std::optional<QColor> titleColor_;
  QColor normalBackgroundColor_;
  QColor hoverBackgroundColor_;
  QColor pressedBackgroundColor_;
  QColor disabledBackgroundColor_;
  QColor disabledTextColor_;
  QColor borderColor_;
  double borderWidth_ = 1;
  double cornerRadius_ = 0;
};

// The standard secondary style: title in `font`, primary text colour, white
// fill with the light hover and press fills, black border at 0.2, 1 wide,
// corners of radius 8; enabled.
void applySecondaryStyle(BorderButton* button, const QFont& font);
