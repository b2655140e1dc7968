// Attributed texts: one sentence in which some runs carry a font and a
// colour of their own, built from the plain sentence and the words to set
// apart, and shown in a label (as rich text, every character escaped) or a
// text view. Positions and lengths are UTF-16 code units, like QString's.
//
// Threads: main thread (fonts and widgets).
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QTextEdit>

#include <optional>
#include <vector>

class AttributedString {
 public:
  explicit AttributedString(QString text = {});

  const QString& text() const { return text_; }
  // Font and colour over [start, start + length) (cut to the text); what a
  // later call sets wins over an earlier one. Absent values leave what is
  // there.
  void addAttributes(qsizetype start, qsizetype length, const std::optional<QFont>& font,
                     const std::optional<QColor>& color);
  // Removes characters with their attributes.
  void remove(qsizetype start, qsizetype length);
  std::optional<QFont> fontAt(qsizetype i) const;
  std::optional<QColor> colorAt(qsizetype i) const;

  // A paragraph alignment over the whole text; none by default.
  std::optional<Qt::Alignment> alignment;

  // Rich text for a label: runs as spans, every character escaped, line
  // breaks and runs of spaces kept.
  QString toHtml() const;
  // Puts the text with its runs into `document`.
  void applyTo(QTextDocument& document) const;

 private:
  QString text_;
  std::vector<QFont> fonts_;
  std::vector<QColor> colors_;
  std::vector<int> fontOf_;   // per character: index into fonts_, -1 none
  std::vector<int> colorOf_;  // per character: index into colors_, -1 none
};

// A substring to set apart and its look.
struct StyledPart {
  QString text;
  QFont font;
  std::optional<QColor> color;
};

// A marker pair (such as "#1" ... "#1") and the look of the text between.
struct TextMarker {
  QString marker;
  QFont font;
  QColor color;
};

// `whole` with each part's font (and colour) over the first place it occurs
// (searched over the whole sentence, case-sensitively); parts that are
// empty or absent style nothing; later parts win where two overlap. Text
// outside the parts carries nothing.
AttributedString styledText(const QString& whole, const std::vector<StyledPart>& parts,
                            std::optional<Qt::Alignment> alignment = std::nullopt);
// `whole` in the default font and colour; each marker pair's text takes the
// marker's font and colour and the two markers are removed, from the start
// again until no pair is left. A marker with no closing one after it stays
// in the text as it stands; an empty marker styles nothing.
AttributedString markedText(const QString& whole, const QFont& defaultFont, const QColor& defaultColor,
                            const std::vector<TextMarker>& markers);

// The label's plain text, and writing it (as plain text).
QString title(const QLabel* label);
void setTitle(QLabel* label, const QString& text);
// Regular 13 in the primary text colour.
void setStyle1(QLabel* label);

// Shows `text` in the label (its alignment, when set, becomes the label's).
void setAttributedString(QLabel* label, const AttributedString& text);
// The marker builder.
void setAttributedString(QLabel* label, const QString& whole, const QFont& defaultFont, const QColor& defaultColor,
                         const std::vector<TextMarker>& markers = {});
// Two substrings, fonts only, aligned right.
void setAttributedString(QLabel* label, const QString& whole, const QString& first, const QFont& firstFont,
                         const QString& second, const QFont& secondFont);
// Two substrings with colours, aligned left.
void setAttributedString(QLabel* label, const QString& whole, const QString& first, const QString& second,
                         const QFont& firstFont, const QFont& secondFont, const QColor& firstColor,
                         const QColor& secondColor);
// Three or more substrings (the three-part form is centred, the four- and
// six-part forms are aligned left).
void setAttributedString(QLabel* label, const QString& whole, const std::vector<StyledPart>& parts,
                         Qt::Alignment alignment);
// The sentence "mainText subText", each part in its own look.
void setAttributedText(QLabel* label, const QString& mainText, const QFont& mainFont, const QColor& mainColor,
                       const QString& subText, const QFont& subFont, const QColor& subColor);

// Text views: the whole content is replaced.
void setAttributedString(QTextEdit* view, const AttributedString& text);
void setAttributedString(QTextEdit* view, const QString& whole, const QString& first, const QString& second,
                         const QFont& firstFont, const QFont& secondFont, const QColor& firstColor,
                         const QColor& secondColor);
void setAttributedString(QTextEdit* view, const QFont& font, const QString& titleText, const QColor& titleColor);
