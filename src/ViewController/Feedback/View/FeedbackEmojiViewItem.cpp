#include "ViewController/Feedback/View/FeedbackEmojiViewItem.h"

#include <QMouseEvent>
#include <QPainter>

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Kit/Bundle.h"
#include "ViewController/Dialogs/DialogLook.h"

FeedbackEmojiViewItem::FeedbackEmojiViewItem(QWidget* parent)
    : View(parent),
      emojiNameLabel_(DialogLook::label(this, sfProFont(16), DialogLook::color(AppConstants::grayColorHex),
                                        Qt::AlignHCenter)) {
  setFixedSize(kSide, kSide);
  setAttribute(Qt::WA_Hover);
  setMouseTracking(true);
}

void FeedbackEmojiViewItem::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  emojiNameLabel_->setGeometry(0, height() - kNameBottom - kNameHeight, width(), kNameHeight);
}

void FeedbackEmojiViewItem::emojiData(const QMap<QString, QString>& row) {
  look_.setRow(row);
  emojiNameLabel_->setText(localize(look_.name()));
  update();
}

void FeedbackEmojiViewItem::setSelected(bool selected, EmojiItemLook::Highlight highlight) {
  const double before = look_.spacing();
  look_.setSelected(selected, highlight);
  showLook();
  if (look_.spacing() != before || (spacingAnimation_ && spacingAnimation_->isRunning())) {
    updateConstraintConstant(look_.spacing());
  }
}

void FeedbackEmojiViewItem::showLook() {
  DialogLook::setTextColor(emojiNameLabel_, DialogLook::color(look_.nameDark() ? AppConstants::blackColorHex
                                                                                : AppConstants::grayColorHex));
  update();
}

void FeedbackEmojiViewItem::updateConstraintConstant(double to) {
  vc::kit::AnimationSpec spec;
  spec.from = spacing_;
  spec.to = to;
  spec.duration = kSpacingDuration;
  spacingAnimation_ = std::make_unique<vc::kit::Animation>(spec, this, [this](double value) {
    spacing_ = value;
    update();
  });
}

QRectF FeedbackEmojiViewItem::pictureRect() const {
  // At rest the picture ends 8 points above the name; selected, 10 higher.
  const double bottom = height() - kNameBottom - kNameHeight - 8 - (spacing_ - EmojiItemLook::kNormalSpacing);
  return QRectF((width() - kPictureSide) / 2.0, bottom - kPictureSide, kPictureSide, kPictureSide);
}

void FeedbackEmojiViewItem::draw(QPainter& painter) {
  if (look_.picture().isEmpty()) return;
  const QRectF r = pictureRect();
  if (look_.picture() != drawnName_) {
    drawnName_ = look_.picture();
    drawn_ = vc::kit::Bundle::main().image(drawnName_, r.size().toSize());
  }
  if (!drawn_.isNull()) painter.drawImage(r.topLeft(), drawn_);
}

void FeedbackEmojiViewItem::enterEvent(QEnterEvent* event) {
  View::enterEvent(event);
  look_.pointerEntered();
  update();
}

void FeedbackEmojiViewItem::leaveEvent(QEvent* event) {
  View::leaveEvent(event);
  look_.pointerExited();
  update();
}

// The press is the strip's to act on (it watches the items); it stops here,
// so the strip's background does not take it as a click beside the faces.
void FeedbackEmojiViewItem::mousePressEvent(QMouseEvent* event) { event->accept(); }
