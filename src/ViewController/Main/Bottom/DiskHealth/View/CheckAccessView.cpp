/*
 * Builds a two-step panel out of child labels and buttons and places them by arithmetic instead of
 * Qt layouts. The constructor creates the children first, because styling and layout dereference
 * them, and layoutParts() runs again at every resize. A click on either button goes through
 * buttonClicked(), which passes it to the delegate if that object still exists. Apart from the
 * button titles no text is set here, so the labels start out empty.
 */
#include "ViewController/Main/Bottom/DiskHealth/View/CheckAccessView.h"

#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Extension/ViewExtension.h"
#include "Kit/Layer.h"
#include "View/HighLightButton.h"

using namespace AppConstants;

namespace {

constexpr int kTitleTop = 44;
constexpr int kTitleHeight = 44;
constexpr int kBoxInset = 24;

// Plain text is forced so that a caption with characters such as < is shown literally instead of
// being detected as rich text.
QLabel* makeLabel(QWidget* parent, Qt::Alignment alignment, bool wrap = false) {
  auto* l = new QLabel(parent);
  l->setTextFormat(Qt::PlainText);
  l->setAlignment(alignment);
  l->setWordWrap(wrap);
  return l;
}

// Works on a copy of the label's own palette, so the colour roles other than WindowText stay as
// they were.
void styleText(QLabel* l, const char* hex, const QFont& font) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, colorWithHex(QString::fromLatin1(hex)));
  l->setPalette(p);
  l->setFont(font);
}

}  // namespace

CheckAccessView::CheckAccessView(QWidget* parent) : vc::kit::View(parent) {
  titleLabel_ = makeLabel(this, Qt::AlignCenter, true);
  leftBgView_ = new vc::kit::View(this);
  rightBgView_ = new vc::kit::View(this);
  stepLabel1_ = makeLabel(leftBgView_, Qt::AlignHCenter | Qt::AlignVCenter);
  disableSipLabel1_ = makeLabel(leftBgView_, Qt::AlignCenter, true);
  stepLabel2_ = makeLabel(rightBgView_, Qt::AlignHCenter | Qt::AlignVCenter);
  enableExtensionLabel_ = makeLabel(rightBgView_, Qt::AlignCenter, true);
  followGuideButton_ = new HighLightButton(leftBgView_);
  penddingButton_ = new HighLightButton(rightBgView_);
  // A child of the panel, not of the right box, so that it can sit below that box without being
  // clipped by it.
  setupFailureLabel_ = makeLabel(this, Qt::AlignHCenter | Qt::AlignTop, true);
  setupFailureLabel_->hide();
  styleButton(followGuideButton_, "Follow Guide");
  styleButton(penddingButton_, "Pendding");
  applyLook();
  layoutParts();
}

void CheckAccessView::styleButton(HighLightButton* button, const char* title) {
  button->setFocusPolicy(Qt::NoFocus);
  bevelWithRadius(button, radius8);
  button->setTitleFont(sfProFont(13));
  button->setNormalTitleColor(QColor(Qt::white));
  button->setHoverTitleColor(QColor(Qt::white));
  button->setNormalBackgroundColor(colorWithHex(QString::fromLatin1(normalBlueBgHex)));
  button->setHoverBackgroundColor(colorWithHex(QString::fromLatin1(hoverBlueBgHex)));
  button->setPressedBackgroundColor(colorWithHex(QString::fromLatin1(pressBlueBgHex)));
  button->setDisabledBackgroundColor(colorWithHex(QString::fromLatin1(dissableBlueBgHex)));
  button->setCustomTitle(QString::fromLatin1(title));
  // Both buttons share this handler; the captured pointer is what lets buttonClicked() tell them
  // apart. With `this` as the context, the connection ends with the panel.
  connect(button, &QAbstractButton::clicked, this, [this, button] { buttonClicked(button); });
  button->setDisabledTextColor(QColor(Qt::white));
  button->setEnabled(true);
}

void CheckAccessView::applyLook() {
  layer().setBackgroundColor(colorWithHex(QStringLiteral("#F3F8FA")));
  bevelWithRadius(this, radius8);
  for (vc::kit::View* box : {leftBgView_, rightBgView_}) {
    box->layer().setBackgroundColor(QColor(Qt::white));
    bevelWithRadius(box, radius8);
  }
  styleText(titleLabel_, blackColorHex, sfProMediumFont(16));
  styleText(stepLabel1_, blackColorHex, sfProFont(14));
  styleText(stepLabel2_, blackColorHex, sfProFont(14));
  styleText(disableSipLabel1_, grayColorHex, sfProFont(13));
  styleText(enableExtensionLabel_, grayColorHex, sfProFont(13));
  styleText(setupFailureLabel_, redColorHex, sfProFont(13));
}

void CheckAccessView::layoutParts() {
  titleLabel_->setGeometry(kBoxInset, kTitleTop, width() - 2 * kBoxInset, kTitleHeight);
  // Centres the two boxes and their gap as one block: at a width of 940, left is (940 - 600 - 40)
  // / 2 = 150 and the right box starts at 150 + 300 + 40 = 490. A width of 640 gives 0, the
  // narrowest that holds both.
  const int left = (width() - 2 * kBoxWidth - kBoxGap) / 2;
  leftBgView_->setGeometry(left, kBoxTop, kBoxWidth, kBoxHeight);
  rightBgView_->setGeometry(left + kBoxWidth + kBoxGap, kBoxTop, kBoxWidth, kBoxHeight);
  const int inner = kBoxWidth - 2 * kBoxInset;
  for (auto [step, desc, button] : {std::tuple{stepLabel1_, disableSipLabel1_, followGuideButton_},
                                    std::tuple{stepLabel2_, enableExtensionLabel_, penddingButton_}}) {
    step->setGeometry(kBoxInset, 28, inner, 20);
    desc->setGeometry(kBoxInset, 56, inner, 56);
    // Positions are relative to the box, so both steps look alike. The button's top is 200 - 28 -
    // 32 = 140, clear of the description, which ends at 56 + 56 = 112.
    button->setGeometry((kBoxWidth - kButtonWidth) / 2, kBoxHeight - 28 - kButtonHeight, kButtonWidth,
                        kButtonHeight);
  }
  setupFailureLabel_->setGeometry(rightBgView_->x(), kBoxTop + kBoxHeight + kFailureGap, kBoxWidth, kFailureHeight);
}

void CheckAccessView::resizeEvent(QResizeEvent* event) {
  vc::kit::View::resizeEvent(event);
  layoutParts();
}

void CheckAccessView::buttonClicked(QObject* sender) {
  CheckSipViewDelegate* d = delegate();
  // Null when no delegate was set or its QObject has been destroyed; the click is then dropped.
  if (!d) return;
  if (sender == followGuideButton_) {
    d->buttonClicked(followGuideButton_);
  } else if (sender == penddingButton_) {
    d->buttonClicked(penddingButton_);
  }
}
