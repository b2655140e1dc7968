/*
 * Works out which picture, name shade and spacing a rating item shows, from its table row, the
 * pointer and the selection; it draws nothing itself.
 */
#include "ViewController/Feedback/View/EmojiItemLook.h"

#include "Tools/Emojies.h"

void EmojiItemLook::setRow(const QMap<QString, QString>& row) {
  name_ = row.value(QString::fromLatin1(emojiName));
  normalImageName_ = row.value(QString::fromLatin1(normalImage));
  hoverImageName_ = row.value(QString::fromLatin1(hoverImage));
  picture_ = normalImageName_;
}

void EmojiItemLook::pointerEntered() { picture_ = hoverImageName_; }

// A selected item keeps its hover picture when the pointer leaves.
void EmojiItemLook::pointerExited() { picture_ = selected_ ? hoverImageName_ : normalImageName_; }

void EmojiItemLook::setSelected(bool selected, Highlight highlight) {
  // Stored for every highlight, because pointerExited reads it later; the look itself follows
  // highlight, and asDropTarget leaves it unchanged.
  selected_ = selected;
  switch (highlight) {
    case Highlight::forSelection:
      nameDark_ = true;
      picture_ = hoverImageName_;
      spacing_ = kSelectedSpacing;
      break;
    case Highlight::none:
    case Highlight::forDeselection:
      nameDark_ = false;
      picture_ = normalImageName_;
      spacing_ = kNormalSpacing;
      break;
    case Highlight::asDropTarget:
      break;
  }
}
