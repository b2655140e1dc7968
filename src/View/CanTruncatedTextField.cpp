/*
 * Fits one line of text to the label's width, using the tool tip as the store of the full text.
 * New text, a new font, waking and resizing all end in updateTextWithEllipsis(), which works out
 * whether the tool tip belongs to the shown text and shortens from there.
 */
#include "View/CanTruncatedTextField.h"

#include "Extension/FontExtension.h"
#include "View/TextTruncation.h"
#include "View/Theme.h"

CanTruncatedTextField::CanTruncatedTextField(QWidget* parent)
    : QLabel(parent), customFont_(sfProFont(kDefaultFontSize)), customTextColor_(Theme::standard().black) {
  setup();
}

void CanTruncatedTextField::setup() {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  setTextInteractionFlags(Qt::NoTextInteraction);
  setAutoFillBackground(false);
  setAlignment(customAlignment_ | Qt::AlignVCenter);
  if (customFont_) setFont(*customFont_);
  if (customTextColor_) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, *customTextColor_);
    setPalette(p);
  }
}

void CanTruncatedTextField::setCustomFont(const std::optional<QFont>& font) {
  customFont_ = font;
  if (font) setFont(*font);
  updateTextWithEllipsis();
  update();
}

void CanTruncatedTextField::setCustomTextColor(const std::optional<QColor>& color) {
  customTextColor_ = color;
  setup();
}

void CanTruncatedTextField::setCustomAlignment(Qt::Alignment alignment) {
  customAlignment_ = alignment & Qt::AlignHorizontal_Mask;
  setAlignment(customAlignment_ | Qt::AlignVCenter);
}

void CanTruncatedTextField::setTextWithEllipsis(const QString& text) {
  // The tool tip comes first, because updateTextWithEllipsis() reads the whole text from it.
  setToolTip(text);
  setText(text);
  updateTextWithEllipsis();
}

void CanTruncatedTextField::updateTextWithEllipsis() {
  if (!customFont_) return;
  // The tool tip holds the whole of what is shown (whole or shortened);
  // otherwise the text was set directly and is taken as it stands.
  const QString shown = text();
  const QString whole = toolTip();
  // With the tool tip "Documents", a shown "Docu…" loses its last character and "Docu" is a
  // prefix, so the whole is measured again and can grow back. A shown "Music" matches neither test
  // and is shortened from itself.
  bool fromWhole = !whole.isEmpty() && (shown == whole || (shown.endsWith(kEllipsis) &&
                                                           whole.startsWith(shown.chopped(1))));
  QString shortened = truncateForField(fromWhole ? whole : shown, width(), *customFont_);
  if (shortened != shown) setText(shortened);
}

// A minimum width of 0 lets a layout make the label narrower than its text, which is then
// shortened.
QSize CanTruncatedTextField::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

void CanTruncatedTextField::awakeFromNib() {
  setup();
  updateTextWithEllipsis();
}

void CanTruncatedTextField::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  updateTextWithEllipsis();
}
