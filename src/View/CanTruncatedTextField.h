// CanTruncatedTextField: a read-only one-line label that shortens its text
// with a trailing "…" to its width and keeps the full text in its tool tip.
// The text is centred vertically and clipped, never wrapped, and always
// shown as plain text (names from disks are outside input).
//
// It shortens the text again whenever its size or font changes, from the
// whole text kept in its tool tip: widgets are made at a small default size
// and laid out later, so shortening what is shown would keep a label short
// after it grew. Text set with setText() alone is shortened as it stands.
// Without a custom font it shortens nothing.
//
// Threads: main thread only.
#pragma once

#include <QLabel>

#include <optional>

#include "Kit/Nib.h"

class CanTruncatedTextField : public QLabel, public vc::kit::NibObject {
  Q_OBJECT
 public:
  static constexpr int kDefaultFontSize = 9;

  explicit CanTruncatedTextField(QWidget* parent = nullptr);

  std::optional<QFont> customFont() const { return customFont_; }
  void setCustomFont(const std::optional<QFont>& font);
  std::optional<QColor> customTextColor() const { return customTextColor_; }
  void setCustomTextColor(const std::optional<QColor>& color);
  Qt::Alignment customAlignment() const { return customAlignment_; }
  void setCustomAlignment(Qt::Alignment alignment);

  // Tool tip and text become `text`, then the text is shortened to fit.
  void setTextWithEllipsis(const QString& text);
  // Shortens the whole text to the width; nothing without a custom font.
  void updateTextWithEllipsis();

  QSize minimumSizeHint() const override;
  void awakeFromNib() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setup();

  std::optional<QFont> customFont_;
  std::optional<QColor> customTextColor_;
  Qt::Alignment customAlignment_ = Qt::AlignHCenter;
};
