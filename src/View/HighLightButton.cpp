/*
 * Supplies the colours for a flat button: one set each for normal, hover, pressed and disabled.
 * Pointer, press and enable events copy the fitting set into the current title colour and fill
 * through setCurrent, and painting reads the current pair. While the button is disabled, painting
 * takes the disabled colours straight from their fields instead.
 */
#include "View/HighLightButton.h"

#include "Shared/AppConstants.h"
#include "Extension/ViewExtension.h"
#include "View/Theme.h"

HighLightButton::HighLightButton(QWidget* parent)
    : FlatButton(parent),
      normalBackgroundColor_(Theme::standard().clear),
      hoverBackgroundColor_(Theme::standard().clear),
      pressedBackgroundColor_(Theme::standard().clear),
      disabledBackgroundColor_(Theme::standard().lightGray),
      disabledTextColor_(Theme::standard().gray) {
  titleColor_ = normalTitleColor_;
  setBackgroundColor(isEnabled() ? normalBackgroundColor_ : disabledBackgroundColor_);
}

// Stores the colour for later: an enabled button keeps its current fill until an event or
// awakeFromNib copies the new one. The hover and pressed setters work the same way.
void HighLightButton::setNormalBackgroundColor(const QColor& color) {
  normalBackgroundColor_ = color;
  update();
}
void HighLightButton::setHoverBackgroundColor(const QColor& color) {
  hoverBackgroundColor_ = color;
  update();
}
void HighLightButton::setPressedBackgroundColor(const QColor& color) {
  pressedBackgroundColor_ = color;
  update();
}
// Unlike the three fills above, this one shows at the next repaint of a disabled button, because
// currentFill reads the field directly.
void HighLightButton::setDisabledBackgroundColor(const QColor& color) {
  disabledBackgroundColor_ = color;
  update();
}
void HighLightButton::setDisabledTextColor(const QColor& color) {
  disabledTextColor_ = color;
  update();
}

void HighLightButton::setCurrent(const std::optional<QColor>& title, const QColor& enabledFill) {
  titleColor_ = title;
  setBackgroundColor(isEnabled() ? enabledFill : disabledBackgroundColor_);
}

QColor HighLightButton::currentFill() const { return isEnabled() ? backgroundColor() : disabledBackgroundColor_; }

QColor HighLightButton::currentTitleColor() const {
  if (!isEnabled()) return disabledTextColor_;
  // A title colour that was never set is drawn white.
  return titleColor_.value_or(Theme::standard().white);
}

void HighLightButton::pointerEntered() { setCurrent(hoverTitleColor_, hoverBackgroundColor_); }
void HighLightButton::pointerExited() { setCurrent(normalTitleColor_, normalBackgroundColor_); }
// There is no separate title colour for the pressed state; the hover one serves for both.
void HighLightButton::pressed() { setCurrent(hoverTitleColor_, pressedBackgroundColor_); }
// The normal colours come back even while the pointer stays over the button.
void HighLightButton::released() { setCurrent(normalTitleColor_, normalBackgroundColor_); }

void HighLightButton::enabledChanged() {
  // While disabled, setCurrent replaces the normal fill passed here with the disabled one. On
  // enabling, the normal colours return even if the pointer is over the button.
  setCurrent(isEnabled() ? normalTitleColor_ : std::optional<QColor>(disabledTextColor_), normalBackgroundColor_);
  update();
}

// Brings in the normal colours that were set after construction, which the setters alone do not
// show.
void HighLightButton::awakeFromNib() { setCurrent(normalTitleColor_, normalBackgroundColor_); }

void applyPrimaryStyle(HighLightButton* button, const QFont& font) {
  const Theme& t = Theme::standard();
  button->setTitleFont(font);
  button->setNormalTitleColor(t.white);
  button->setHoverTitleColor(t.white);
  button->setDisabledTextColor(t.white);
  button->setNormalBackgroundColor(t.primaryFill);
  button->setHoverBackgroundColor(t.primaryFillHover);
  button->setPressedBackgroundColor(t.primaryFillPressed);
  button->setDisabledBackgroundColor(t.primaryFillDisabled);
  bevelWithRadius(button, AppConstants::radius8);
  // Enabling comes last, so that a button coming out of the disabled state picks up the colours
  // set above. One that is already enabled gets no change from this call and keeps its current
  // fill until the next event.
  button->setEnabled(true);
}
