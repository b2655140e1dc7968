/*
 * Measures text for layout. The two height helpers share wrappedTextHeight, which lays the text
 * out in a throwaway document; they differ only in the inset and both round up at the end.
 */
#include "Tools/TextHelper.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

double TextHelper::widthOfString(const QString& string, const QFont& font) {
  return std::ceil(QFontMetricsF(font).horizontalAdvance(string));
}

double wrappedTextHeight(const QString& text, const QFont& font, double containerWidth) {
  QTextDocument doc;
  doc.setDefaultFont(font);
  // The document's default margin would otherwise be added to the height.
  doc.setDocumentMargin(0);
  doc.setPlainText(text);
  // A width of 200 wraps at 190. The floor of 0 matters because a negative text width turns
  // wrapping off.
  doc.setTextWidth(std::max(0.0, containerWidth - 2 * TextViewHelper::kLineFragmentPadding));
  return doc.documentLayout()->documentSize().height();
}

double TextViewHelper::calculateTextViewHeight(QSizeF textContainerInset, const QString& text, const QFont& font,
                                               double width) {
  return std::ceil(wrappedTextHeight(text, font, width - textContainerInset.width()) + textContainerInset.height());
}

double TextFieldHelper::calculateTextFieldHeight(const QString& text, const QFont& font, double width) {
  return std::ceil(wrappedTextHeight(text, font, width));
}
