// FunctionEntranceRowView: one feature row of a disk's function entrance -
// a feature icon, one line saying what the feature does, and its action
// button; a BitLocker row also has an unlock button. At rest the row is
// transparent and square and its action button looks like a white button
// with a thin grey outline (the outline label laid over the button, whose
// fill at rest is the label's background, so no blue shows at its sides);
// under the pointer the row turns light with rounded corners and the blue
// primary button shows. The text is shortened with "…" to fit. Clicks reach
// the owner through two callbacks.
//
// Rows are made from their nib. Writing a property of the row restyles it
// (and enables the action button again), without touching its hover state.
//
// Threads: main thread only; the callbacks run inside the click's handling.
#pragma once

#include <QLabel>
#include <QPointer>

#include <functional>

#include "Kit/ImageView.h"
#include "Kit/Nib.h"
#include "Kit/View.h"
#include "View/CanTruncatedTextField.h"
#include "View/HighLightButton.h"
#include "View/SystemControlButton.h"

class FunctionEntranceRowView : public vc::kit::View {
  Q_OBJECT
 public:
  // The nib's layout.
  static constexpr int kRowHeight = 60;
  static constexpr int kIconLeft = 16;
  static constexpr int kIconSide = 32;
  static constexpr int kTitleLeft = 60;
  static constexpr int kButtonRight = 16;    // from the row's right edge
  static constexpr int kButtonWidth = 100;   // until the owner sets another
  static constexpr int kButtonHeight = 32;
  static constexpr int kUnlockSide = 24;
  static constexpr int kUnlockGap = 16;      // between the unlock and the action button
  static constexpr int kTitleRightPlain = -10;    // the text's right edge from the action button's left
  static constexpr int kTitleRightBitLocker = -66;
  static constexpr int kFontSize = 13;

  explicit FunctionEntranceRowView(QWidget* parent = nullptr);
  static vc::kit::NibObjects makeNib();
  void setOutlets(vc::kit::ImageView* icon, CanTruncatedTextField* title, SystemControlButton* unlock, HighLightButton* click);

  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width);
  QColor defaultBackgroundColor() const { return defaultBackgroundColor_; }
  void setDefaultBackgroundColor(const QColor& color);
  QColor defaultTextColor() const { return defaultTextColor_; }
  void setDefaultTextColor(const QColor& color);
  QString buttonTitle() const { return buttonTitle_; }
  void setButtonTitle(const QString& title);
  bool isBitLockerItem() const { return isBitLockerItem_; }
  void setIsBitLockerItem(bool on);
  // The action button's width ("its width constraint"); owners widen it for
  // long titles.
  int clickButtonWidth() const { return clickButtonWidth_; }
  void setClickButtonWidth(int width);
  // The constant that places the text's right edge (-66 or -10).
  int titleLabelRightConstant() const { return titleRight_; }

  std::function<void()> buttonOnClick;
  std::function<void()> unlockButtonClick;

  vc::kit::ImageView* iconImageView() const { return icon_; }
  // Owners give it its text with setTextWithEllipsis.
  CanTruncatedTextField* titleLabel() const { return title_; }
  SystemControlButton* unlockButton() const { return unlock_; }
  HighLightButton* clickButton() const { return click_; }
  QLabel* topLabel() const { return topLabel_; }
  bool isHovered() const { return hovered_; }

  void awakeFromNib() override;
  QSize sizeHint() const override;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void restyle();
  void layoutParts();
  void buttonClicked();

  double borderWidth_ = 1;
  QColor defaultBackgroundColor_;
  QColor defaultTextColor_;
  QString buttonTitle_;
  bool isBitLockerItem_ = false;
  int clickButtonWidth_ = kButtonWidth;
  int titleRight_ = kTitleRightPlain;
  bool hovered_ = false;
  QPointer<vc::kit::ImageView> icon_;
  QPointer<CanTruncatedTextField> title_;
  QPointer<SystemControlButton> unlock_;
  QPointer<HighLightButton> click_;
  QLabel* topLabel_;
};
