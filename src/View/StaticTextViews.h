// The read-only text views that keep their text inside a fixed box instead
// of scrolling: CanTruncatedTextView (one line, shortened with "…"),
// NotScrollTextView (body text of sheets, its text in its tool tip) and
// MessageTextView (a centred message). None scrolls, shows a frame or a
// scroll bar, takes text selection or draws a background. Their text runs
// from the top with the usual small margin of 5 at each end of a line (none
// for the truncating view, whose text is shortened to its whole width) and
// no inset above or below. Text is always plain (names from disks are
// outside input).
//
// Threads: main thread only.
#pragma once

#include <QTextEdit>

#include <optional>

#include "Kit/Nib.h"

// The settings the three share.
class StaticTextView : public QTextEdit, public vc::kit::NibObject {
  Q_OBJECT
 public:
  static constexpr double kLineFragmentPadding = 5;

  Qt::Alignment alignment() const { return alignment_; }
  void setAlignment(Qt::Alignment alignment);
  QString string() const { return toPlainText(); }

 protected:
  explicit StaticTextView(QWidget* parent);
  void applyAlignment();

 private:
  Qt::Alignment alignment_ = Qt::AlignHCenter;
};

class CanTruncatedTextView : public StaticTextView {
  Q_OBJECT
 public:
  explicit CanTruncatedTextView(QWidget* parent = nullptr);

  std::optional<QFont> customFont() const { return customFont_; }
  // A font different from the one held shortens the text again.
  void setCustomFont(const std::optional<QFont>& font);
  std::optional<QColor> customTextColor() const { return customTextColor_; }
  void setCustomTextColor(const std::optional<QColor>& color);
  Qt::Alignment customAlignment() const { return alignment(); }
  void setCustomAlignment(Qt::Alignment alignment) { setAlignment(alignment); }

  // Shows `text` shortened to the view's width (in the custom font, or the
  // application's), the whole text in the tool tip. "…" alone when nothing
  // fits; uncut without a custom font.
  void setTextWithEllipsis(const QString& text);
  void awakeFromNib() override;

 private:
  void updateTextWithEllipsis();
  void show(const QString& text);

  std::optional<QFont> customFont_;
  std::optional<QColor> customTextColor_;
};

class NotScrollTextView : public StaticTextView {
  Q_OBJECT
 public:
  explicit NotScrollTextView(QWidget* parent = nullptr);

  Qt::Alignment customAlignment() const { return alignment(); }
  void setCustomAlignment(Qt::Alignment alignment) { setAlignment(alignment); }
  // The text, which also becomes the tool tip (none for an empty text).
  void setString(const QString& text);
};

class MessageTextView : public StaticTextView {
  Q_OBJECT
 public:
  explicit MessageTextView(QWidget* parent = nullptr);
  void setString(const QString& text);
};
