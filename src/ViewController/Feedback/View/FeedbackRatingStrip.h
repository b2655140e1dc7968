// FeedbackRatingStrip: the row of rating faces of the feedback form, as a
// horizontally scrolling collection (no scroller shows) of 120-point items (insets 20 left and
// 10 right, 20 between). One face at most is selected: a click on a face
// selects it (the face that had the selection is told it loses it), a
// click beside the faces leaves none selected. Arrow keys do nothing.
//
// Threads: main thread only.
#pragma once


#include <vector>

#include "View/NoScrollerScrollView.h"

class FeedbackEmojiViewItem;

class FeedbackRatingStrip : public NoScrollerScrollView {
  Q_OBJECT
 public:
  static constexpr int kInsetLeft = 20;
  static constexpr int kInsetRight = 10;
  static constexpr int kSpacing = 20;

  explicit FeedbackRatingStrip(QWidget* parent = nullptr);

  // One item per row of the rating table, each given its row again (as at a
  // reload, after a change of language).
  void reloadData();
  const std::vector<FeedbackEmojiViewItem*>& items() const { return items_; }
  int selectedIndex() const { return selected_; }
  // The width that shows every item.
  static int contentWidth(int count);

 signals:
  void didSelectItem(int index);
  void didDeselectItem(int index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void select(int index);

  QWidget* content_;
  std::vector<FeedbackEmojiViewItem*> items_;
  int selected_ = -1;
};
