// FeedbackEmojiViewItem: one face of the feedback form's five-step rating -
// the picture above the rating's localised name. Under the pointer it shows
// the hover picture; selected, its name turns dark, it keeps the hover
// picture and the picture rises (its bottom spacing animates from 16 to 26
// points over 0.2 s on the Kit's scheduler). The look itself is
// EmojiItemLook's; the strip tells the item of selection changes.
//
// Threads: main thread only.
#pragma once

#include <QImage>
#include <QLabel>

#include <memory>

#include "Kit/Animation.h"
#include "Kit/View.h"
#include "ViewController/Feedback/View/EmojiItemLook.h"

class FeedbackEmojiViewItem : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kSide = 120;
  static constexpr int kPictureSide = 56;
  static constexpr int kNameHeight = 20;
  static constexpr int kNameBottom = 12;  // below the name
  static constexpr vc::kit::Ms kSpacingDuration{200};

  explicit FeedbackEmojiViewItem(QWidget* parent = nullptr);

  void emojiData(const QMap<QString, QString>& row);
  bool isSelected() const { return look_.selected(); }
  void setSelected(bool selected, EmojiItemLook::Highlight highlight);

  const EmojiItemLook& look() const { return look_; }
  QLabel* emojiNameLabel() const { return emojiNameLabel_; }
  // The picture's bottom spacing now (moves during the animation).
  double iconBottomSpacing() const { return spacing_; }
  QRectF pictureRect() const;

 protected:
  void draw(QPainter& painter) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showLook();
  void updateConstraintConstant(double to);

  EmojiItemLook look_;
  QLabel* emojiNameLabel_;
  double spacing_ = EmojiItemLook::kNormalSpacing;
  std::unique_ptr<vc::kit::Animation> spacingAnimation_;
  QString drawnName_;  // the picture rendered in drawn_
  QImage drawn_;
};
