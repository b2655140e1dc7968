// SelectDiskHoverView: the two tiles at the top of the clone set-up screen,
// the source on the left and the destination on the right. Each tile is a
// HoverClickView with a button and a tip text; a click on a tile or on its
// button is reported through `onClicked` as `source` or `destination`. The
// panel knows no disks.
//
// A button click disables that button for 0.5 s (each button has its own
// lock) and shows its tile pressed; a click on the tile itself is the
// tile's own single click, without a lock.
//
// The owner writes the tips and their heights (leftTipsTextViewConstraint,
// rightTipsTextViewConstraint); the panel lays the tiles out side by side.
//
// Threads: main thread only.
#pragma once

#include <functional>

#include "Shared/SharedEnums.h"
#include "Kit/View.h"

class HighLightButton;
class HoverClickView;
class NotScrollTextView;
namespace vc::kit {
class Scheduler;
}

class SelectDiskHoverView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kHeight = 230;
  static constexpr int kTileGap = 24;
  static constexpr int kButtonSide = 56;
  static constexpr int kButtonTop = 60;
  static constexpr int kTipTop = 136;
  static constexpr int kTipInset = 24;
  static constexpr int kTipFontSize = 16;
  static constexpr int kButtonLockMs = 500;

  explicit SelectDiskHoverView(QWidget* parent = nullptr);

  HoverClickView* leftView() const { return leftView_; }
  HoverClickView* rightView() const { return rightView_; }
  HighLightButton* leftButton() const { return leftButton_; }
  HighLightButton* rightButton() const { return rightButton_; }
  NotScrollTextView* leftTipsTextView() const { return leftTips_; }
  NotScrollTextView* rightTipsTextView() const { return rightTips_; }
  double leftTipsTextViewConstraint() const { return leftTipsHeight_; }
  void setLeftTipsTextViewConstraint(double height);
  double rightTipsTextViewConstraint() const { return rightTipsHeight_; }
  void setRightTipsTextViewConstraint(double height);

  std::function<void(SelectDiskType)> onClicked;

  void buttonClicked(HighLightButton* sender);
  // Lays the tiles out in the panel's current size (also before it is shown).
  void layoutTiles();
  // The scheduler of the button locks (tests give a manual one).
  void setScheduler(vc::kit::Scheduler* scheduler) { scheduler_ = scheduler; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void styleTile(HoverClickView* tile);
  void report(SelectDiskType type);

  HoverClickView* leftView_;
  HoverClickView* rightView_;
  HighLightButton* leftButton_;
  HighLightButton* rightButton_;
  NotScrollTextView* leftTips_;
  NotScrollTextView* rightTips_;
  double leftTipsHeight_ = 24;
  double rightTipsHeight_ = 24;
  vc::kit::Scheduler* scheduler_ = nullptr;
};
