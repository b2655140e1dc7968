/*
 * Builds two BitLocker notices: a dark panel with a text and a button, and a pill that removes
 * itself. For both, makeNib() creates the strip, gives it child widgets and hands it over in a
 * NibObjects. A click on the panel's button travels through turnItOffButtonClicked() to a weakly
 * held delegate. The pill is started by showIn(), which sizes it to its text, places it and
 * schedules the fade whose end deletes it. Both resize handlers use their outlets unchecked, so
 * these must be set before a resize event arrives.
 */
#include "ViewController/Main/Top/View/UnlockBitLockerTipsView.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Extension/ViewExtension.h"
#include "Kit/Animation.h"
#include "Kit/Layer.h"
#include "Tools/TextHelper.h"
#include "View/HighLightButton.h"

namespace {

constexpr const char* kFailedText = "Please turn off BitLocker protection for this volume first.";

// All four states share one white, so hovering or pressing never changes the background; in
// setOutlets() only the title colour reacts to the pointer.
void setWhite(HighLightButton* b) {
  const QColor white = colorWithHex(AppConstants::whiteBgHex);
  b->setNormalBackgroundColor(white);
  b->setHoverBackgroundColor(white);
  b->setPressedBackgroundColor(white);
  b->setDisabledBackgroundColor(white);
}

}  // namespace

// --- the strip under the unlock button -------------------------------------------

UnlockBitLockerTipsView::UnlockBitLockerTipsView(QWidget* parent) : vc::kit::View(parent) {
  layer().setBackgroundColor(colorWithHex(kPanelHex));
  layer().setCornerRadius(AppConstants::radius8);
  resize(kWidth, kHeight);
}

vc::kit::NibObjects UnlockBitLockerTipsView::makeNib() {
  auto strip = std::make_unique<UnlockBitLockerTipsView>();
  strip->setOutlets(new QLabel(strip.get()), new HighLightButton(strip.get()));
  return vc::kit::NibObjects::of(std::move(strip));
}

// Both pointers must be stored before changeTextDisplay() runs at the end, since it writes to the
// label and the button. Call this once per button: each call adds another click connection.
void UnlockBitLockerTipsView::setOutlets(QLabel* content, HighLightButton* turnItOff) {
  contentLabel_ = content;
  content->setWordWrap(true);
  styleLabel();
  turnItOffButton_ = turnItOff;
  bevelWithRadius(turnItOff, AppConstants::radius8);
  turnItOff->setTitleFont(sfProBoldFont(kFontSize));
  turnItOff->setNormalTitleColor(colorWithHex(AppConstants::normalBlueBgHex));
  turnItOff->setHoverTitleColor(colorWithHex(AppConstants::hoverBlueBgHex));
  setWhite(turnItOff);
  turnItOff->setDisabledTextColor(colorWithHex(AppConstants::normalBlueBgHex));
  turnItOff->setEnabled(true);
  connect(turnItOff, &QAbstractButton::clicked, this, &UnlockBitLockerTipsView::turnItOffButtonClicked);
  changeTextDisplay();
}

void UnlockBitLockerTipsView::styleLabel() {
  contentLabel_->setFont(sfProBoldFont(kFontSize));
  QPalette palette = contentLabel_->palette();
  palette.setColor(QPalette::WindowText, colorWithHex(AppConstants::whiteBgHex));
  contentLabel_->setPalette(palette);
  contentLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void UnlockBitLockerTipsView::changeTextDisplay() {
  contentLabel_->setText(localize("This volume is encrypted with BitLocker"));
  turnItOffButton_->setCustomTitle(localize("Turn It Off"));
}

void UnlockBitLockerTipsView::resizeEvent(QResizeEvent* event) {
  const int inner = width() - 2 * kPadding;
  // At 248 x 119 the label gets 119 - 48 - 32 + 8 = 47 pixels of height and ends at 63, while the
  // button starts at 71. The added 8 thus halves the 16-pixel gap between them.
  contentLabel_->setGeometry(kPadding, kPadding, inner, height() - 3 * kPadding - kButtonHeight + 8);
  turnItOffButton_->setGeometry(kPadding, height() - kPadding - kButtonHeight, inner, kButtonHeight);
  styleLabel();
  vc::kit::View::resizeEvent(event);
}

void UnlockBitLockerTipsView::turnItOffButtonClicked() {
  std::puts("turnItOffButtonClicked");
  // The delegate is held as a QObject, so the cast looks across to the interface. It gives null
  // when no delegate is set, when it has been destroyed or when it does not implement the
  // interface, and the click then does nothing more.
  if (auto* d = dynamic_cast<UnlockBitLockerTipsViewDelegate*>(delegate_.data())) d->turnItOffButtonClick();
}

// --- the failure pill ----------------------------------------------------------

UnlockBitLockerFailedTipsView::UnlockBitLockerFailedTipsView(QWidget* parent) : vc::kit::View(parent) {}

vc::kit::NibObjects UnlockBitLockerFailedTipsView::makeNib() {
  auto strip = std::make_unique<UnlockBitLockerFailedTipsView>();
  strip->setOutlet(new QLabel(strip.get()));
  return vc::kit::NibObjects::of(std::move(strip));
}

void UnlockBitLockerFailedTipsView::setOutlet(QLabel* content) { contentLabel_ = content; }

void UnlockBitLockerFailedTipsView::awakeFromNib() {
  contentLabel_->setFont(sfProFont(kFontSize));
  QPalette palette = contentLabel_->palette();
  palette.setColor(QPalette::WindowText, colorWithHex(AppConstants::blackColorHex));
  contentLabel_->setPalette(palette);
  contentLabel_->setAlignment(Qt::AlignCenter);
  layer().setBackgroundColor(colorWithHex("#BDDCFF"));
  layer().setCornerRadius(AppConstants::radius16);
}

void UnlockBitLockerFailedTipsView::resizeEvent(QResizeEvent* event) {
  contentLabel_->setGeometry(rect());
  vc::kit::View::resizeEvent(event);
}

UnlockBitLockerFailedTipsView* UnlockBitLockerFailedTipsView::showIn(QWidget* mainView, vc::kit::Scheduler& scheduler) {
  // release() gives up the unique_ptr's ownership; from setParent() on, `mainView` owns the strip
  // and deletes it if it goes first.
  auto* strip = vc::kit::createFromNib<UnlockBitLockerFailedTipsView>().release();
  strip->setParent(mainView);
  strip->contentLabel()->setText(localize(kFailedText));
  // Rounded up so that the text is not clipped: a text 300.2 wide gives 301 + 32 = 333. In a view
  // 1000 wide the centre is 640 and the left edge 640 - 166 = 474.
  const int width = int(std::ceil(TextHelper::widthOfString(strip->contentLabel()->text(), sfProFont(kFontSize)))) +
                    kTextPadding;
  const int centreX = mainView->width() / 2 + kCentreShift;
  strip->setGeometry(centreX - width / 2, mainView->height() - kBottomGap - kHeight, width, kHeight);
  strip->show();
  strip->raise();
  // The strip stays opaque for 5000 ms and fades over another 5000, so callers must not keep the
  // returned pointer beyond that. `scheduler` is captured by reference and must outlive the delay.
  // deleteLater() leaves the deletion to the event loop, so the animation is not destroyed inside
  // its own callback.
  scheduler.after(kVisible, strip, [strip, &scheduler] {
    vc::kit::AnimationSpec spec;
    spec.from = 1;
    spec.to = 0;
    spec.duration = kFade;
    auto* fade = new vc::kit::Animation(
        spec, strip, [strip](double a) { strip->layer().setOpacity(a); }, [strip] { strip->deleteLater(); },
        scheduler);
    // The animation lives as long as the strip.
    QObject::connect(strip, &QObject::destroyed, [fade] { delete fade; });
  });
  return strip;
}
