// DiskHealthNotSupportView: the white panel with one centred message that
// the health screen shows for a disk without SMART data. The owner writes
// the message and then fits its height with calculateTextViewHeight().
//
// Threads: main thread only.
#pragma once

#include "Kit/View.h"

class NotScrollTextView;

class DiskHealthNotSupportView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kTextWidth = 420;
  static constexpr int kHeightPadding = 5;

  explicit DiskHealthNotSupportView(QWidget* parent = nullptr);

  NotScrollTextView* descTextView() const { return descTextView_; }
  // The message's height: what `text` needs at the text view's width in
  // the message font, plus a small padding.
  int descTextViewHeight() const { return descTextViewHeight_; }
  void calculateTextViewHeight(const QString& text);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutText();

  NotScrollTextView* descTextView_;
  int descTextViewHeight_ = 20;
};
