#include "ViewController/Feedback/View/FeedbackRatingStrip.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "Tools/Emojies.h"
#include "ViewController/Feedback/View/FeedbackEmojiViewItem.h"

using H = EmojiItemLook::Highlight;

FeedbackRatingStrip::FeedbackRatingStrip(QWidget* parent) : NoScrollerScrollView(parent), content_(new QWidget) {
  setHasVerticalScroller(false);
  // Nothing of the strip's own shows: the form's background runs through it.
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  setWidget(content_);
  content_->setAutoFillBackground(false);  // after setWidget, which turns it on
  content_->installEventFilter(this);
  const auto& rows = emojies();
  for (qsizetype i = 0; i < rows.size(); ++i) {
    auto* item = new FeedbackEmojiViewItem(content_);
    item->move(kInsetLeft + int(i) * (FeedbackEmojiViewItem::kSide + kSpacing), 0);
    item->installEventFilter(this);
    items_.push_back(item);
  }
  content_->resize(contentWidth(int(rows.size())), FeedbackEmojiViewItem::kSide);
  reloadData();
}

int FeedbackRatingStrip::contentWidth(int count) {
  return kInsetLeft + count * FeedbackEmojiViewItem::kSide + std::max(0, count - 1) * kSpacing + kInsetRight;
}

void FeedbackRatingStrip::reloadData() {
  const auto& rows = emojies();
  for (size_t i = 0; i < items_.size(); ++i) items_[i]->emojiData(rows[qsizetype(i)]);
}

bool FeedbackRatingStrip::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == content_) {
      select(-1);
    } else {
      for (size_t i = 0; i < items_.size(); ++i) {
        if (watched == items_[i]) select(int(i));
      }
    }
  }
  return NoScrollerScrollView::eventFilter(watched, event);
}

void FeedbackRatingStrip::select(int index) {
  if (index == selected_) return;
  const int before = selected_;
  selected_ = index;
  if (before >= 0) {
    items_[size_t(before)]->setSelected(false, H::forDeselection);
    emit didDeselectItem(before);
  }
  if (index >= 0) {
    items_[size_t(index)]->setSelected(true, H::forSelection);
    emit didSelectItem(index);
  }
}

void FeedbackRatingStrip::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
      event->ignore();
      return;
    default:
      NoScrollerScrollView::keyPressEvent(event);
  }
}
