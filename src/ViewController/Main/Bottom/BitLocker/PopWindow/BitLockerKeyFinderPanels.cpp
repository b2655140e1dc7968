/*
 * Draws the panels of the key finder: ready, searching, failed, a key file found, and a key read
 * online. They share a base that owns a centred, wrapped label and places it on each resize; the
 * two success panels raise that label and lay out a link beneath it. The file panel opens the path
 * it was given, and the online panel copies its key and shows a bubble that fades away. Positions
 * depend on the current size and on the link's text, so setting a path or a key has to run the
 * layout again.
 */
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerKeyFinderPanels.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>

#include <cmath>

#include "Extension/AttributedText.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Kit/Bundle.h"
#include "Platform/Dispatch.h"
#include "Platform/Paths.h"
#include "Platform/Workspace.h"
#include "Tools/TextHelper.h"
#include "View/HoverButton.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerUnderlinedButton.h"

namespace {

constexpr const char* kBackground = "#F3F8FA";
constexpr const char* kLinkColor = "#057AFF";
constexpr const char* kFoundText =
    "We found a matching BitLocker recovery key at the following location on this machine:";
// Stands until the online page gives a key: eight groups of five.
constexpr const char* kSampleKey = "XXXXX-XXXXX-XXXXX-XXXXX-XXXXX-XXXXX-XXXXX-XXXXX";
constexpr int kRadius = 8;
constexpr int kLabelMargin = 20;
constexpr int kLabelHeight = 36;

int textWidth(const QString& text, const QFont& font) { return int(std::ceil(TextHelper::widthOfString(text, font))); }

// The normal and highlighted colours are the same, so the link does not change colour when
// pressed.
void styleLink(BitLockerUnderlinedButton* button) {
  button->setTitleFont(sfProFont(13));
  button->setNormalTitleColor(QColor(colorWithHex(kLinkColor)));
  button->setHighlightTitleColor(QColor(colorWithHex(kLinkColor)));
}

}  // namespace

// The text is passed in English and looked up by localize(). The label gets no geometry here;
// resizeEvent() gives it one.
BitLockerKeyFinderPanel::BitLockerKeyFinderPanel(const char* english, QWidget* parent)
    : vc::kit::View(parent), label_(new QLabel(this)) {
  layer().setBackgroundColor(QColor(colorWithHex(kBackground)));
  layer().setCornerRadius(kRadius);
  setStyle1(label_);
  label_->setText(localize(english));
  label_->setAlignment(Qt::AlignCenter);
  label_->setWordWrap(true);
}

// Centred vertically with a fixed margin at the sides: a panel of 300 by 100 gives x 20, y (100 -
// 36) / 2 = 32, width 260 and height 36.
QRect BitLockerKeyFinderPanel::labelFrame() const {
  return QRect(kLabelMargin, (height() - kLabelHeight) / 2, width() - 2 * kLabelMargin, kLabelHeight);
}

void BitLockerKeyFinderPanel::resizeEvent(QResizeEvent* event) {
  vc::kit::View::resizeEvent(event);
  label_->setGeometry(labelFrame());
}

BitLockerKeyFinderReadyView::BitLockerKeyFinderReadyView(QWidget* parent)
    : BitLockerKeyFinderPanel("Click “Find” button to start Find", parent) {}

BitLockerKeyFinderFindingView::BitLockerKeyFinderFindingView(QWidget* parent)
    : BitLockerKeyFinderPanel("Searching locally for recovery key", parent) {}

BitLockerKeyFinderFailedView::BitLockerKeyFinderFailedView(QWidget* parent)
    : BitLockerKeyFinderPanel("The Recovery Key is not found!", parent) {}

// Rebuilds the whole text, so a second reason replaces the first instead of being added to it. The
// reason is shown as given, without a lookup here.
void BitLockerKeyFinderFailedView::setReason(const QString& reason) {
  label()->setText(localize("The Recovery Key is not found!") + QLatin1Char('\n') + reason);
}

// --- the file found -----------------------------------------------------------------

BitLockerKeyFinderFindSuccessView::BitLockerKeyFinderFindSuccessView(QWidget* parent)
    : BitLockerKeyFinderPanel(kFoundText, parent), pathButton_(new BitLockerUnderlinedButton(this)) {
  styleLink(pathButton_);
  // Stands only until setPath() supplies a path; path_ is not set from it.
  pathButton_->setCustomTitle(QStringLiteral("/Users/admin/Desktop"));
  connect(pathButton_, &QAbstractButton::clicked, this, &BitLockerKeyFinderFindSuccessView::openRecoveryFilePath);
}

// Puts the label's lower edge on the panel's middle line, leaving the lower half for the link: at
// height 100 it covers y 14 up to 50.
QRect BitLockerKeyFinderFindSuccessView::labelFrame() const {
  return QRect(kLabelMargin, height() / 2 - kLabelHeight, width() - 2 * kLabelMargin, kLabelHeight);
}

void BitLockerKeyFinderFindSuccessView::resizeEvent(QResizeEvent* event) {
  BitLockerKeyFinderPanel::resizeEvent(event);
  const int maxWidth = width() - 2 * kLabelMargin;
  // A long path is held to the label's width. In a panel 300 wide, a title of 400 gets 260 and
  // starts at x 20; the tooltip still carries the full path.
  const int w = std::min(maxWidth, textWidth(pathButton_->customTitle(), pathButton_->titleFont()));
  pathButton_->setGeometry((width() - w) / 2, labelFrame().bottom() + 1 + 10, w, 17);
}

// Keeps two forms: path_ as given, for opening, and the converted one for display. Opening must
// not use the shown text.
void BitLockerKeyFinderFindSuccessView::setPath(const QString& path) {
  path_ = path;
  const QString shown = QString::fromStdString(vc::Paths::macPathOf(path.toStdString()));
  pathButton_->setCustomTitle(shown);
  pathButton_->setToolTip(shown);
  // The link's width follows its title, so the layout runs again without a real resize. The event
  // is null here, so the resize handlers it passes through must not read it.
  resizeEvent(nullptr);
}

// The extension is compared in lower case, so "/a/b/Key.BEK" opens the folder "/a/b", while
// "/a/b/key.txt" is opened itself.
void BitLockerKeyFinderFindSuccessView::openRecoveryFilePath() {
  const QString& path = path_;
  // A key file means nothing to an editor: show the folder that holds it.
  const std::string target = path.toLower().endsWith(QStringLiteral(".bek"))
                                 ? QFileInfo(path).absolutePath().toStdString()
                                 : path.toStdString();
  // The target is captured by value, so the worker needs nothing from the view, which may be gone
  // before the file opens.
  vc::Dispatch::global().async([target] { vc::Workspace::shared().openFile(target); });
}

// --- the key read online ------------------------------------------------------------

BitLockerKeyFinderTipsView::BitLockerKeyFinderTipsView(QWidget* parent)
    : vc::kit::View(parent), label_(new QLabel(this)) {
  layer().setBackgroundColor(QColor(Qt::white));
  layer().setCornerRadius(kRadius);
  setStyle1(label_);
  // The bubble has neither text nor size yet; copyRecoveryKey() sets both.
  label_->setAlignment(Qt::AlignCenter);
}

BitLockerKeyFinderWebSuccessView::BitLockerKeyFinderWebSuccessView(QWidget* parent, vc::kit::Scheduler* scheduler)
    : BitLockerKeyFinderPanel(kFoundText, parent),
      scheduler_(scheduler),
      keyButton_(new BitLockerUnderlinedButton(this)),
      copyButton_(nullptr) {
  styleLink(keyButton_);
  keyButton_->setCustomTitle(QString::fromLatin1(kSampleKey));
  const vc::kit::Bundle& bundle = vc::kit::Bundle::main();
  // Has to exist before setUI() runs at the end of the constructor, because setUI() positions it.
  copyButton_ = new HoverButton(bundle.image(QStringLiteral("icon_bitlocker_copy_normal"), QSize(24, 24)),
                                bundle.image(QStringLiteral("icon_bitlocker_copy_hover"), QSize(24, 24)),
                                bundle.image(QStringLiteral("icon_bitlocker_copy_pressed"), QSize(24, 24)), this);
  copyButton_->setToolTip(localize("Copy"));
  connect(copyButton_, &QAbstractButton::clicked, this, &BitLockerKeyFinderWebSuccessView::copyRecoveryKey);
  setUI();
}

// A scheduler passed to the constructor wins; null means the shared one. The bubble's delay and
// its fade both use this choice.
vc::kit::Scheduler& BitLockerKeyFinderWebSuccessView::scheduler() const {
  return scheduler_ ? *scheduler_ : vc::kit::Scheduler::shared();
}

QRect BitLockerKeyFinderWebSuccessView::labelFrame() const {
  return QRect(kLabelMargin, height() / 2 - kLabelHeight, width() - 2 * kLabelMargin, kLabelHeight);
}

void BitLockerKeyFinderWebSuccessView::resizeEvent(QResizeEvent* event) {
  BitLockerKeyFinderPanel::resizeEvent(event);
  setUI();
}

// The key's centre stays 28 left of the panel's; the copy button follows
// its right edge.
void BitLockerKeyFinderWebSuccessView::setUI() {
  const int labelBottom = labelFrame().bottom() + 1;
  // With a panel 300 wide and a key 200 wide, the centre is 122, the key covers x 22 up to 222,
  // and the copy button starts 4 further on, at 226.
  const int centre = width() / 2 - 28;
  keyButton_->setGeometry(centre - keyWidth_ / 2, labelBottom + 10, keyWidth_, 15);
  // Starts 5 above the key's top because it is 24 high against 15, which puts both on nearly the
  // same middle line.
  copyButton_->setGeometry(keyButton_->geometry().right() + 1 + 4, labelBottom + 5, 24, 24);
}

// The width is measured once here and kept in keyWidth_, so later resizes only place the buttons.
// Changing the title elsewhere would leave that width stale.
void BitLockerKeyFinderWebSuccessView::setRecoveryKey(const QString& recoveryKey) {
  keyButton_->setCustomTitle(recoveryKey);
  keyWidth_ = textWidth(recoveryKey, keyButton_->titleFont());
  setUI();
}

void BitLockerKeyFinderWebSuccessView::copyRecoveryKey() {
  // The button's title is the source of the copy, so it has to remain the bare key, without added
  // spacing or decoration.
  QApplication::clipboard()->setText(keyButton_->customTitle());
  // Each click makes a new bubble owned by this view, so quick clicks can leave several on show,
  // each with its own timer.
  auto* tips = new BitLockerKeyFinderTipsView(this);
  tips->label()->setText(localize("The Recovery Key is copied to Clipboard."));
  const int w = textWidth(tips->label()->text(), sfProFont(13)) + BitLockerKeyFinderTipsView::kPadding;
  tips->setGeometry((width() - w) / 2, keyButton_->geometry().bottom() + 1 + 16, w,
                    BitLockerKeyFinderTipsView::kHeight);
  tips->label()->setGeometry(tips->rect());
  tips->show();
  tips->raise();
  // The view may delete its child before the delay is over; the pointer then reads null and the
  // closure stops. A live bubble also means that its parent, captured as this, is still there.
  QPointer<BitLockerKeyFinderTipsView> bubble(tips);
  scheduler().after(kTipsShown, tips, [this, bubble] {
    if (!bubble) return;
    vc::kit::AnimationSpec fade{1, 0, kTipsFade};
    // fades_ keeps the animation alive after this closure returns; a local object would be
    // destroyed at once, before the fade had run.
    fades_.push_back(std::make_unique<vc::kit::Animation>(
        fade, bubble, [bubble](double alpha) { bubble->layer().setOpacity(alpha); },
        [bubble] {
          // Deletion waits for the event loop, so the bubble is not destroyed inside the
          // animation's own callback.
          if (bubble) bubble->deleteLater();
        },
        scheduler()));
  });
}
