// HighLightButton: the filled push button of the primary action of every
// sheet and screen. Its fill follows the pointer (normal, hovered, pressed)
// and the enabled state; so does its title's colour. See FlatButton for the
// painting and the click.
//
// Screens give it the standard style (applyPrimaryStyle) or their own, and
// write isEnabled last, which puts the colours of the current state in place.
// A write of a state colour only redraws: the current colours take it up at
// the next event.
//
// Threads: main thread only.
#pragma once

#include "View/FlatButton.h"

class HighLightButton : public FlatButton {
  Q_OBJECT
 public:
  explicit HighLightButton(QWidget* parent = nullptr);

  void setTitleFont(const std::optional<QFont>& font) { setTitleFontValue(font); }
  std::optional<QColor> normalTitleColor() const { return normalTitleColor_; }
  void setNormalTitleColor(const std::optional<QColor>& color) { normalTitleColor_ = color; }
  std::optional<QColor> hoverTitleColor() const { return hoverTitleColor_; }
  void setHoverTitleColor(const std::optional<QColor>& color) { hoverTitleColor_ = color; }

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

  // The title's colour now (absent draws white).
  std::optional<QColor> titleColor() const { return titleColor_; }

 protected:
  QColor currentFill() const override;
  QColor currentTitleColor() const override;
  void pointerEntered() override;
  void pointerExited() override;
  void pressed() override;
  void released() override;
  // On every write, also of the same value: the colours of the state.
  void enabledChanged() override;
  void awakeFromNib() override;

 private:
  void setCurrent(const std::optional<QColor>& title, const QColor& enabledFill);

  std::optional<QColor> normalTitleColor_;
  std::optional<QColor> hoverTitleColor_;
  std::optional<QColor> titleColor_;
  QColor normalBackgroundColor_;
  QColor hoverBackgroundColor_;
  QColor pressedBackgroundColor_;
  QColor disabledBackgroundColor_;
  QColor disabledTextColor_;
};

// The standard primary style: title in `font` (regular 13 unless a screen
// picks medium or bold), white in every state, the blue fills of the shared
// colour constants, corners of radius 8; enabled.
void applyPrimaryStyle(HighLightButton* button, const QFont& font);
