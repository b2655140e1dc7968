// EmojiItemLook: the look of one rating face, apart from its widget - which
// picture it shows, whether its name is dark (selected) or grey, and where
// its picture's bottom spacing is heading.
//
// The look follows what the strip tells it: a selection write carries the
// item's highlight state (for selection, for deselection, none, drop
// target), and the look follows that state, not the written flag.
//
// Threads: main thread.
#pragma once

#include <QMap>
#include <QString>

class EmojiItemLook {
 public:
  enum class Highlight { none = 0, forSelection = 1, forDeselection = 2, asDropTarget = 3 };

  static constexpr double kNormalSpacing = 16;
  static constexpr double kSelectedSpacing = 26;

  // One row of the rating table: name and picture names (a missing key
  // reads as empty). Keeps the name colour and the spacing.
  void setRow(const QMap<QString, QString>& row);
  void pointerEntered();
  void pointerExited();
  // A write of the selected flag, with the highlight state it arrives with.
  void setSelected(bool selected, Highlight highlight);

  const QString& name() const { return name_; }
  const QString& picture() const { return picture_; }
  bool selected() const { return selected_; }
  bool nameDark() const { return nameDark_; }
  double spacing() const { return spacing_; }

 private:
  QString name_;
  QString normalImageName_;
  QString hoverImageName_;
  QString picture_;
  bool selected_ = false;
  bool nameDark_ = false;
  double spacing_ = kNormalSpacing;
};
