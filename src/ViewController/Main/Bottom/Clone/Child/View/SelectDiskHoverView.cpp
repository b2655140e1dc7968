/*
 * Shows two clickable tiles side by side, each holding a round plus button and a text, and reports
 * the chosen side through onClicked. A click on a tile arrives through the tile's onClick; a click
 * on a button goes through buttonClicked, which also shows the tile as pressed and locks the
 * button for a while. Both paths end in report(), with left as source and right as destination.
 * Positions are worked out in layoutTiles alone, from the view's size and the two stored text
 * heights.
 */
#include "ViewController/Main/Bottom/Clone/Child/View/SelectDiskHoverView.h"

#include <QPointer>
#include <QTextStream>

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Kit/Layer.h"
#include "Kit/Scheduler.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"
#include "ViewController/Main/Bottom/Clone/Child/View/HoverClickView.h"

using namespace AppConstants;

SelectDiskHoverView::SelectDiskHoverView(QWidget* parent)
    : vc::kit::View(parent),
      leftView_(new HoverClickView(this)),
      rightView_(new HoverClickView(this)),
      leftButton_(new HighLightButton(leftView_)),
      rightButton_(new HighLightButton(rightView_)),
      leftTips_(new NotScrollTextView(leftView_)),
      rightTips_(new NotScrollTextView(rightView_)) {
  styleTile(leftView_);
  styleTile(rightView_);
  for (HighLightButton* b : {leftButton_, rightButton_}) {
    CloneLook::stylePrimary(b, sfProFont(28), QStringLiteral("+"));
    // Half the side as radius makes the button a circle. It has to follow stylePrimary, which sets
    // the corners to radius 8.
    vc::kit::Layer::of(b).setCornerRadius(kButtonSide / 2.0);
    connect(b, &HighLightButton::clicked, this, [this, b] { buttonClicked(b); });
  }
  for (NotScrollTextView* tip : {leftTips_, rightTips_}) {
    CloneLook::styleText(tip, sfProFont(kTipFontSize), blackColorHex, Qt::AlignHCenter);
    // The tip is part of the tile: a click on it is the tile's.
    tip->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  leftView_->onClick = [this] {
    QTextStream(stdout) << "leftView was clicked\n";
    report(SelectDiskType::source);
  };
  rightView_->onClick = [this] {
    QTextStream(stdout) << "rightView was clicked\n";
    report(SelectDiskType::destination);
  };
  resize(940 - 64, kHeight);
}

void SelectDiskHoverView::styleTile(HoverClickView* tile) {
  tile->setNormalBackgroundColor(CloneLook::hex(hoverClickViewNormalBgHex));
  tile->setHoverBackgroundColor(CloneLook::hex(hoverClickViewHoverBgHex));
  tile->setPressBackgroundColor(CloneLook::hex(hoverClickViewPressBgHex));
  // The layer's radius shapes the fill and the tile's own radius shapes the dashed border; the two
  // must stay equal or the border leaves the edge of the fill.
  tile->layer().setCornerRadius(radius16);
  tile->setCornerRadius(radius16);
  tile->setDotLineColor(CloneLook::hex(dotLineColorHex));
}

void SelectDiskHoverView::setLeftTipsTextViewConstraint(double height) {
  leftTipsHeight_ = height;
  layoutTiles();
}

void SelectDiskHoverView::setRightTipsTextViewConstraint(double height) {
  rightTipsHeight_ = height;
  layoutTiles();
}

void SelectDiskHoverView::report(SelectDiskType type) {
  if (onClicked) onClicked(type);
}

void SelectDiskHoverView::buttonClicked(HighLightButton* sender) {
  // The tile is found from the button that sent the click; for any other sender it is null and
  // nothing is reported.
  HoverClickView* tile = sender == leftButton_ ? leftView_ : sender == rightButton_ ? rightView_ : nullptr;
  if (!tile) return;
  // Locked before report(), so the button cannot report again while the callback runs. The unlock
  // delay is counted from the callback's return.
  sender->setEnabled(false);
  tile->setCurrentState(HoverClickViewState::press);
  // Needed as well as setCurrentState, which stores the state without showing it.
  tile->updateBackgroundColor(HoverClickViewState::press);
  report(tile == leftView_ ? SelectDiskType::source : SelectDiskType::destination);
  QPointer<HighLightButton> button(sender);
  vc::kit::Scheduler& s = scheduler_ ? *scheduler_ : vc::kit::Scheduler::shared();
  // The button may be destroyed before the delay is over; the QPointer is then null and the unlock
  // is skipped.
  s.after(vc::kit::Ms(kButtonLockMs), sender, [button] {
    if (button) button->setEnabled(true);
  });
}

void SelectDiskHoverView::resizeEvent(QResizeEvent*) { layoutTiles(); }

void SelectDiskHoverView::layoutTiles() {
  // Integer division can drop a pixel. As the right tile is placed from the right edge, that pixel
  // widens the gap: 851 px to share gives two tiles of 425.
  const int tileWidth = (width() - kTileGap) / 2;
  leftView_->setGeometry(0, 0, tileWidth, height());
  rightView_->setGeometry(width() - tileWidth, 0, tileWidth, height());
  // The tiles must have their new geometry by now, because the loop centres each button and sizes
  // each text from tile->width().
  for (auto [tile, button, tip, h] : {std::tuple{leftView_, leftButton_, leftTips_, leftTipsHeight_},
                                      std::tuple{rightView_, rightButton_, rightTips_, rightTipsHeight_}}) {
    button->setGeometry((tile->width() - kButtonSide) / 2, kButtonTop, kButtonSide, kButtonSide);
    // The height is rounded up so that a fractional one, say 30.2, becomes 31 and does not cut the
    // last row of pixels.
    tip->setGeometry(kTipInset, kTipTop, tile->width() - 2 * kTipInset, int(std::ceil(h)));
  }
}
