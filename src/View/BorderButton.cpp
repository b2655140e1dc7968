/*
 * Keeps one fill per pointer state and copies the fitting one into the inherited background colour
 * as the pointer hooks run. setFill() is the way from a hook to the background, while
 * currentFill() and currentTitleColor() put the disabled colours in its place at drawing time.
 * Border width, border colour and corner radius go another way, through applyLayer(), which hands
 * all of them to the layer whenever one changes.
 */
#include "View/BorderButton.h"

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Kit/Layer.h"
#include "View/Theme.h"

BorderButton::BorderButton(QWidget* parent)
    : FlatButton(parent),
      titleColor_(Theme::standard().white),
      normalBackgroundColor_(Theme::standard().clear),
      hoverBackgroundColor_(Theme::standard().clear),
      pressedBackgroundColor_(Theme::standard().clear),
      disabledBackgroundColor_(Theme::standard().lightGray),
      disabledTextColor_(Theme::standard().gray),
      borderColor_(Theme::standard().clear) {
  setTitleFontValue(sfProFont(kDefaultFontSize));
  // Gives the button a fill before any hook has run.
  setBackgroundColor(isEnabled() ? normalBackgroundColor_ : disabledBackgroundColor_);
  applyLayer();
}

void BorderButton::setTitleColor(const std::optional<QColor>& color) {
  titleColor_ = color;
  update();
}
// Only stores the colour: the painted fill is the background colour, which takes the new value
// when a hook next calls setFill(). The hover and pressed setters work alike.
void BorderButton::setNormalBackgroundColor(const QColor& color) {
  normalBackgroundColor_ = color;
  update();
}
void BorderButton::setHoverBackgroundColor(const QColor& color) {
  hoverBackgroundColor_ = color;
  update();
}
void BorderButton::setPressedBackgroundColor(const QColor& color) {
  pressedBackgroundColor_ = color;
  update();
}
void BorderButton::setDisabledBackgroundColor(const QColor& color) {
  disabledBackgroundColor_ = color;
  update();
}
void BorderButton::setDisabledTextColor(const QColor& color) {
  disabledTextColor_ = color;
  update();
}
void BorderButton::setBorderColor(const QColor& color) {
  borderColor_ = color;
  applyLayer();
}
void BorderButton::setBorderWidth(double width) {
  borderWidth_ = width;
  applyLayer();
}
void BorderButton::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  applyLayer();
}

// The border is the layer's, over the edge of the fill, with the layer's
// corners cutting the fill and the title.
void BorderButton::applyLayer() {
  vc::kit::Layer& l = layer();
  l.setCornerRadius(cornerRadius_);
  l.setBorderColor(borderColor_);
  l.setBorderWidth(borderWidth_);
  l.setMasksToBounds(true);
}

void BorderButton::setFill(const QColor& enabledFill) {
  setBackgroundColor(isEnabled() ? enabledFill : disabledBackgroundColor_);
}

// Asks isEnabled() anew at each drawing, so the disabled fill shows without a hook having run.
QColor BorderButton::currentFill() const { return isEnabled() ? backgroundColor() : disabledBackgroundColor_; }

QColor BorderButton::currentTitleColor() const {
  if (!isEnabled()) return disabledTextColor_;
  return titleColor_.value_or(Theme::standard().white);
}

void BorderButton::pointerEntered() { setFill(hoverBackgroundColor_); }
void BorderButton::pointerExited() { setFill(normalBackgroundColor_); }
void BorderButton::pressed() { setFill(pressedBackgroundColor_); }
// Goes back to the normal fill, not the hover one, even with the pointer still inside; the hover
// fill returns with the next pointerEntered().
void BorderButton::released() { setFill(normalBackgroundColor_); }
void BorderButton::awakeFromNib() { setFill(normalBackgroundColor_); }

void applySecondaryStyle(BorderButton* button, const QFont& font) {
  const Theme& t = Theme::standard();
  button->setTitleFont(font);
  button->setTitleColor(t.primaryText);
  button->setDisabledTextColor(t.outlinedTextDisabled);
  button->setNormalBackgroundColor(t.outlinedFill);
  button->setHoverBackgroundColor(t.outlinedFillHover);
  button->setPressedBackgroundColor(t.outlinedFillPressed);
  // The same fill as at rest, so a disabled button differs only in its title colour.
  button->setDisabledBackgroundColor(t.outlinedFill);
  button->setBorderColor(t.outlinedBorder);
  button->setBorderWidth(1);
  button->setCornerRadius(AppConstants::radius8);
  button->setBackgroundColor(t.outlinedFill);  // at rest, as the button wakes with it
  button->setEnabled(true);
}
