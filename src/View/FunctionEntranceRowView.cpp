/*
 * Lays out and styles a row with an icon, a title, an optional unlock button and an action button
 * that is covered by a label at rest. Property setters store a value and call restyle or
 * layoutParts, which bring the parts in line with all the fields. Entering and leaving the row
 * swap the label for the button beneath it and change the row's background. Outlets may be
 * missing, so the code checks each before use; the label exists from construction on.
 */
#include "View/FunctionEntranceRowView.h"

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Extension/ViewExtension.h"
#include "Kit/Layer.h"
#include "View/Theme.h"

FunctionEntranceRowView::FunctionEntranceRowView(QWidget* parent)
    : View(parent),
      defaultBackgroundColor_(Theme::standard().white),
      defaultTextColor_(Theme::standard().primaryText),
      topLabel_(new QLabel(this)) {
  topLabel_->setTextFormat(Qt::PlainText);
  topLabel_->setAlignment(Qt::AlignCenter);
  // Since the label covers the action button, mouse events have to pass through it.
  topLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);  // a face, not a control
}

vc::kit::NibObjects FunctionEntranceRowView::makeNib() {
  auto row = std::make_unique<FunctionEntranceRowView>();
  auto* icon = new vc::kit::ImageView(row.get());
  auto* title = new CanTruncatedTextField(row.get());
  auto* unlock = new SystemControlButton(row.get());
  unlock->setImageNames(QStringLiteral("icon_unlock_normal"), QStringLiteral("icon_unlock_hover"),
                        QStringLiteral("icon_unlock_pressed"), QStringLiteral("icon_unlock_normal"));
  auto* click = new HighLightButton(row.get());
  row->setOutlets(icon, title, unlock, click);
  return vc::kit::NibObjects::of(std::move(row));
}

void FunctionEntranceRowView::setOutlets(vc::kit::ImageView* icon, CanTruncatedTextField* title,
                                         SystemControlButton* unlock,
                                         HighLightButton* click) {
  icon_ = icon;
  title_ = title;
  unlock_ = unlock;
  click_ = click;
  icon->setImageScaling(vc::kit::ImageView::Scaling::proportionallyUpOrDown);
  // Call this once per button: a second call with the same one would connect it again and run the
  // callback twice per click.
  connect(click, &QAbstractButton::clicked, this, &FunctionEntranceRowView::buttonClicked);
  // The label was created in the constructor, before the nib's parts, so these later siblings
  // would otherwise lie above it.
  topLabel_->raise();  // over the action button
  layoutParts();
}

void FunctionEntranceRowView::awakeFromNib() {
  setBackGroundColor(this, Theme::standard().clear);
  bevelWithRadius(this, AppConstants::radius0);
  if (unlock_) {
    // The callback is looked up at click time, so the owner may set or replace it after the row
    // has awoken.
    unlock_->onClick = [this] {
      if (unlockButtonClick) unlockButtonClick();
    };
  }
  restyle();
}

void FunctionEntranceRowView::buttonClicked() {
  if (buttonOnClick) buttonOnClick();
}

// The label's inset depends on this width; restyle ends with layoutParts, so the label is placed
// anew too.
void FunctionEntranceRowView::setBorderWidth(double width) {
  borderWidth_ = width;
  restyle();
}
void FunctionEntranceRowView::setDefaultBackgroundColor(const QColor& color) {
  defaultBackgroundColor_ = color;
  restyle();
}
void FunctionEntranceRowView::setDefaultTextColor(const QColor& color) {
  defaultTextColor_ = color;
  restyle();
}
void FunctionEntranceRowView::setButtonTitle(const QString& title) {
  buttonTitle_ = title;
  restyle();
}
void FunctionEntranceRowView::setIsBitLockerItem(bool on) {
  isBitLockerItem_ = on;
  restyle();
}
void FunctionEntranceRowView::setClickButtonWidth(int width) {
  clickButtonWidth_ = width;
  layoutParts();
}

// The styles of the row's parts; the hover look is left as it is.
void FunctionEntranceRowView::restyle() {
  const Theme& theme = Theme::standard();
  if (title_) {
    title_->setCustomFont(sfProBoldFont(kFontSize));
    title_->setCustomTextColor(theme.primaryText);
    title_->setCustomAlignment(Qt::AlignLeft);
  }
  if (unlock_) unlock_->setVisible(isBitLockerItem_);
  // The unlock button starts 40 left of the action button (gap 16, side 24), so -66 ends the text
  // 26 before it; without it the text can run up to 10 from the action button.
  titleRight_ = isBitLockerItem_ ? kTitleRightBitLocker : kTitleRightPlain;
  if (click_) {
    applyPrimaryStyle(click_, sfProSemibold(kFontSize));  // enables it too
    click_->setCustomTitle(buttonTitle_);
    // Done after the primary style, because enabling the button can write the blue fill as its
    // current colour. Under the pointer the blue has to stay, so nothing is written then.
    if (!hovered_) click_->setBackgroundColor(defaultBackgroundColor_);
  }
  topLabel_->setFont(sfProSemibold(kFontSize));
  QPalette p = topLabel_->palette();
  p.setColor(QPalette::WindowText, defaultTextColor_);
  topLabel_->setPalette(p);
  topLabel_->setText(buttonTitle_);
  // The label takes the same background as the button's fill at rest, so the two blend.
  setupWithBorder(topLabel_, AppConstants::radius8, defaultBackgroundColor_, theme.outlinedBorder, borderWidth_);
  layoutParts();
  update();
}

// Qt sends no leave event to the row when the pointer moves on to one of its children, so this
// look holds while the buttons are in use.
void FunctionEntranceRowView::enterEvent(QEnterEvent*) {
  hovered_ = true;
  setBackGroundColor(this, Theme::standard().rowHover);
  bevelWithRadius(this, AppConstants::radius8);
  if (click_) {
    click_->setBackgroundColor(Theme::standard().primaryFill);
    bevelWithRadius(click_, AppConstants::radius8);
  }
  topLabel_->hide();
}

void FunctionEntranceRowView::leaveEvent(QEvent*) {
  hovered_ = false;
  setBackGroundColor(this, Theme::standard().clear);
  bevelWithRadius(this, AppConstants::radius0);
  // When the pointer leaves straight from the button, Qt tells the child first and its own handler
  // sets the blue fill; this later write puts the resting colour back.
  if (click_) {
    bevelWithRadius(click_, AppConstants::radius8);
    // At rest nothing of the blue button shows beside the outline label.
    click_->setBackgroundColor(defaultBackgroundColor_);
  }
  topLabel_->show();
  vc::kit::Layer::of(topLabel_).setBorderColor(Theme::standard().outlinedBorder);
  vc::kit::Layer::of(topLabel_).setBorderWidth(borderWidth_);
}

QSize FunctionEntranceRowView::sizeHint() const {
  QFontMetrics m(sfProBoldFont(kFontSize));
  // A tooltip, where there is one, is measured in place of the text, so a shortened title can ask
  // for the room of its full wording.
  int text = title_ ? m.horizontalAdvance(title_->toolTip().isEmpty() ? title_->text() : title_->toolTip()) : 0;
  // titleRight_ is negative, so subtracting it adds the gap. A text of 200 in a plain row with a
  // button of 100 needs 60 + 200 + 10 + 100 + 16 = 386, and layoutParts gives the title exactly
  // 200 back at that width.
  return QSize(kTitleLeft + text - titleRight_ + clickButtonWidth_ + kButtonRight, kRowHeight);
}

void FunctionEntranceRowView::resizeEvent(QResizeEvent*) { layoutParts(); }

void FunctionEntranceRowView::layoutParts() {
  const int middle = height() / 2;
  // In a row 400 by 60 the button starts at x 284 and y 14.
  QRect button(width() - kButtonRight - clickButtonWidth_, middle - kButtonHeight / 2, clickButtonWidth_,
               kButtonHeight);
  if (icon_) icon_->setGeometry(kIconLeft, middle - kIconSide / 2, kIconSide, kIconSide);
  if (click_) click_->setGeometry(button);
  if (unlock_) {
    unlock_->setGeometry(button.left() - kUnlockGap - kUnlockSide, middle - kUnlockSide / 2, kUnlockSide,
                         kUnlockSide);
  }
  // The width is held at zero when the row is too narrow for any text.
  if (title_) title_->setGeometry(kTitleLeft, 0, std::max(0, button.left() + titleRight_ - kTitleLeft), height());
  // The outline label lies over the button, inset by the outline and one more point.
  int inset = int(borderWidth_) + 1;
  // With an outline of 1 the inset is 2, which makes the label 96 wide over a button of 100.
  topLabel_->setGeometry(button.adjusted(inset, 0, -inset, 0));
}
