/*
 * Keeps a text together with a font and a colour index per character, and renders it as HTML for
 * labels or as character formats in a document. styledText and markedText build such a string from
 * plain input, and the setAttributedString overloads mostly just choose a builder and pass its
 * result to the label or text view form. A label also gets the plain text as a property, which
 * title reads back, so the format, the property and the shown text have to change together.
 */
#include "Extension/AttributedText.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"

namespace {

constexpr const char* kPlainText = "vcPlainText";

// The result goes inside a double-quoted style attribute, so a quote in the family name has to be
// escaped. A QFont is sized in pixels or in points, and pixelSize() is -1 for the latter, which
// selects the branch.
QString cssOf(const QFont& f) {
  QString css = QStringLiteral("font-family:'%1';").arg(f.family().toHtmlEscaped());
  if (f.pixelSize() > 0) {
    css += QStringLiteral("font-size:%1px;").arg(f.pixelSize());
  } else {
    css += QStringLiteral("font-size:%1pt;").arg(f.pointSizeF());
  }
  css += QStringLiteral("font-weight:%1;").arg(int(f.weight()));
  if (f.italic()) css += QStringLiteral("font-style:italic;");
  return css;
}

QString cssOf(const QColor& c) {
  return QStringLiteral("color:rgba(%1,%2,%3,%4);").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

QString escaped(const QString& text) {
  // Escaping comes first; done after the replacement it would turn the <br/> tags into visible
  // text.
  QString out = text.toHtmlEscaped();
  out.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
  return out;
}

QString alignName(Qt::Alignment a) {
  // Anything that is neither right nor centred, justified text included, comes out as left.
  if (a & Qt::AlignRight) return QStringLiteral("right");
  if (a & Qt::AlignHCenter) return QStringLiteral("center");
  return QStringLiteral("left");
}

}  // namespace

// The index arrays are sized from text_, not from the parameter, which has been moved from by
// then. This relies on text_ being declared before them in the class.
AttributedString::AttributedString(QString text)
    : text_(std::move(text)), fontOf_(size_t(text_.size()), -1), colorOf_(size_t(text_.size()), -1) {}

void AttributedString::addAttributes(qsizetype start, qsizetype length, const std::optional<QFont>& font,
                                     const std::optional<QColor>& color) {
  qsizetype from = std::clamp<qsizetype>(start, 0, text_.size());
  // The end is counted from the uncut start: start -2 with length 5 on "hello" covers [0, 3), not
  // [0, 5).
  qsizetype to = std::clamp<qsizetype>(start + std::max<qsizetype>(length, 0), from, text_.size());
  if (from == to) return;
  if (font) fonts_.push_back(*font);
  if (color) colors_.push_back(*color);
  for (qsizetype i = from; i < to; ++i) {
    // Looks are only ever appended, so indexes given out earlier stay valid, and the newest entry
    // is the last one.
    if (font) fontOf_[size_t(i)] = int(fonts_.size()) - 1;
    if (color) colorOf_[size_t(i)] = int(colors_.size()) - 1;
  }
}

void AttributedString::remove(qsizetype start, qsizetype length) {
  qsizetype from = std::clamp<qsizetype>(start, 0, text_.size());
  qsizetype to = std::clamp<qsizetype>(start + std::max<qsizetype>(length, 0), from, text_.size());
  text_.remove(from, to - from);
  // Both index arrays must shrink with the text, or every later character would take a neighbour's
  // look. The fonts and colours themselves stay, since other characters may still point at them.
  fontOf_.erase(fontOf_.begin() + from, fontOf_.begin() + to);
  colorOf_.erase(colorOf_.begin() + from, colorOf_.begin() + to);
}

std::optional<QFont> AttributedString::fontAt(qsizetype i) const {
  if (i < 0 || i >= text_.size() || fontOf_[size_t(i)] < 0) return std::nullopt;
  return fonts_[size_t(fontOf_[size_t(i)])];
}

std::optional<QColor> AttributedString::colorAt(qsizetype i) const {
  if (i < 0 || i >= text_.size() || colorOf_[size_t(i)] < 0) return std::nullopt;
  return colors_[size_t(colorOf_[size_t(i)])];
}

QString AttributedString::toHtml() const {
  QString body;
  qsizetype i = 0;
  while (i < text_.size()) {
    qsizetype j = i + 1;
    // Runs are split by index, not by look: equal fonts set in two calls still give two spans.
    while (j < text_.size() && fontOf_[size_t(j)] == fontOf_[size_t(i)] && colorOf_[size_t(j)] == colorOf_[size_t(i)]) {
      ++j;
    }
    QString run = escaped(text_.mid(i, j - i));
    QString style;
    if (auto f = fontAt(i)) style += cssOf(*f);
    if (auto c = colorAt(i)) style += cssOf(*c);
    // The two-argument arg() fills both places in one pass, so a "%1" or "%2" within the text
    // itself is not replaced.
    body += style.isEmpty() ? run : QStringLiteral("<span style=\"%1\">%2</span>").arg(style, run);
    i = j;
  }
  QString align = alignment ? QStringLiteral(" align=\"%1\"").arg(alignName(*alignment)) : QString();
  return QStringLiteral("<p style=\"white-space:pre-wrap; margin:0\"%1>%2</p>").arg(align, body);
}

void AttributedString::applyTo(QTextDocument& document) const {
  document.setPlainText(text_);
  QTextCursor cursor(&document);
  for (qsizetype i = 0; i < text_.size(); ++i) {
    auto font = fontAt(i);
    auto color = colorAt(i);
    if (!font && !color) continue;
    QTextCharFormat format;
    if (font) format.setFont(*font);
    if (color) format.setForeground(*color);
    cursor.setPosition(int(i));
    // Keeping the anchor at i selects exactly one character, the one the format is merged into.
    cursor.setPosition(int(i) + 1, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(format);
  }
  if (alignment) {
    QTextBlockFormat block;
    block.setAlignment(*alignment);
    // A block format reaches only the selected paragraphs, and the cursor last held one character
    // at most.
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(block);
  }
}

AttributedString styledText(const QString& whole, const std::vector<StyledPart>& parts,
                            std::optional<Qt::Alignment> alignment) {
  AttributedString out(whole);
  for (const StyledPart& part : parts) {
    if (part.text.isEmpty()) continue;
    // In "5 of 5" the part "5" styles only the first digit.
    qsizetype at = whole.indexOf(part.text);
    if (at < 0) continue;
    out.addAttributes(at, part.text.size(), part.font, part.color);
  }
  out.alignment = alignment;
  return out;
}

AttributedString markedText(const QString& whole, const QFont& defaultFont, const QColor& defaultColor,
                            const std::vector<TextMarker>& markers) {
  AttributedString out(whole);
  // The defaults go on first so that the markers' looks, set later, win over them.
  out.addAttributes(0, whole.size(), defaultFont, defaultColor);
  for (const TextMarker& m : markers) {
    const qsizetype length = m.marker.size();
    if (length == 0) continue;
    // Each pass takes out one pair, so the text shrinks and the loop ends. With marker "#1", "Tap
    // #1here#1 now" has open 4 and close 10: the four characters from 6 are styled, and "Tap here
    // now" is left.
    for (;;) {
      qsizetype open = out.text().indexOf(m.marker);
      if (open < 0) break;
      qsizetype close = out.text().indexOf(m.marker, open + length);
      // A marker with no partner is left where it stands; searching again
      // would find it again for ever.
      if (close < 0) break;
      out.addAttributes(open + length, close - open - length, m.font, m.color);
      // The closing marker goes first; removing the opening one would shift the text and make
      // close wrong.
      out.remove(close, length);
      out.remove(open, length);
    }
  }
  return out;
}

QString title(const QLabel* label) {
  QVariant plain = label->property(kPlainText);
  // The stored text counts only while the label is in rich text mode, where text() would return
  // the HTML. A label switched to plain text elsewhere therefore answers with its current text.
  return label->textFormat() == Qt::RichText && plain.isValid() ? plain.toString() : label->text();
}

void setTitle(QLabel* label, const QString& text) {
  label->setTextFormat(Qt::PlainText);
  // An invalid QVariant removes the property, so no old sentence lingers.
  label->setProperty(kPlainText, QVariant());
  label->setText(text);
}

void setStyle1(QLabel* label) {
  label->setFont(sfProFont(13));
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, colorWithHex(QLatin1String(AppConstants::blackColorHex)));
  label->setPalette(p);
}

void setAttributedString(QLabel* label, const AttributedString& text) {
  label->setTextFormat(Qt::RichText);
  label->setProperty(kPlainText, text.text());
  label->setText(text.toHtml());
  // Only the horizontal part comes from the text; the label's own vertical alignment is kept.
  if (text.alignment) label->setAlignment(*text.alignment | (label->alignment() & Qt::AlignVertical_Mask));
}

void setAttributedString(QLabel* label, const QString& whole, const QFont& defaultFont, const QColor& defaultColor,
                         const std::vector<TextMarker>& markers) {
  setAttributedString(label, markedText(whole, defaultFont, defaultColor, markers));
}

void setAttributedString(QLabel* label, const QString& whole, const QString& first, const QFont& firstFont,
                         const QString& second, const QFont& secondFont) {
  // Empty colours leave the characters in the label's own text colour.
  setAttributedString(label, styledText(whole, {{first, firstFont, {}}, {second, secondFont, {}}}, Qt::AlignRight));
}

void setAttributedString(QLabel* label, const QString& whole, const QString& first, const QString& second,
                         const QFont& firstFont, const QFont& secondFont, const QColor& firstColor,
                         const QColor& secondColor) {
  setAttributedString(
      label, styledText(whole, {{first, firstFont, firstColor}, {second, secondFont, secondColor}}, Qt::AlignLeft));
}

void setAttributedString(QLabel* label, const QString& whole, const std::vector<StyledPart>& parts,
                         Qt::Alignment alignment) {
  setAttributedString(label, styledText(whole, parts, alignment));
}

void setAttributedText(QLabel* label, const QString& mainText, const QFont& mainFont, const QColor& mainColor,
                       const QString& subText, const QFont& subFont, const QColor& subColor) {
  setAttributedString(label, styledText(mainText + QLatin1Char(' ') + subText,
                                        {{mainText, mainFont, mainColor}, {subText, subFont, subColor}}));
}

void setAttributedString(QTextEdit* view, const AttributedString& text) { text.applyTo(*view->document()); }

void setAttributedString(QTextEdit* view, const QString& whole, const QString& first, const QString& second,
                         const QFont& firstFont, const QFont& secondFont, const QColor& firstColor,
                         const QColor& secondColor) {
  // With no alignment given, applyTo leaves the paragraphs' block format alone.
  setAttributedString(view, styledText(whole, {{first, firstFont, firstColor}, {second, secondFont, secondColor}}));
}

void setAttributedString(QTextEdit* view, const QFont& font, const QString& titleText, const QColor& titleColor) {
  AttributedString text(titleText);
  text.addAttributes(0, titleText.size(), font, titleColor);
  setAttributedString(view, text);
}
