#include "View/StaticTextViews.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextFrame>

#include "View/TextTruncation.h"

StaticTextView::StaticTextView(QWidget* parent) : QTextEdit(parent) {
  setReadOnly(true);
  setTextInteractionFlags(Qt::NoTextInteraction);
  setAcceptRichText(false);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::NoFocus);
  setContextMenuPolicy(Qt::NoContextMenu);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
  viewport()->setCursor(Qt::ArrowCursor);
  document()->setDocumentMargin(0);
  QTextFrameFormat frame = document()->rootFrame()->frameFormat();
  frame.setLeftMargin(kLineFragmentPadding);
  frame.setRightMargin(kLineFragmentPadding);
  document()->rootFrame()->setFrameFormat(frame);
}

void StaticTextView::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment & Qt::AlignHorizontal_Mask;
  applyAlignment();
}

void StaticTextView::applyAlignment() {
  QTextCursor all(document());
  all.select(QTextCursor::Document);
  QTextBlockFormat block;
  block.setAlignment(alignment_);
  all.mergeBlockFormat(block);
}

CanTruncatedTextView::CanTruncatedTextView(QWidget* parent) : StaticTextView(parent) {
  setLineWrapMode(QTextEdit::NoWrap);
  // The text is shortened to the whole width; line margins would clip the "…".
  QTextFrameFormat frame = document()->rootFrame()->frameFormat();
  frame.setLeftMargin(0);
  frame.setRightMargin(0);
  document()->rootFrame()->setFrameFormat(frame);
}

void CanTruncatedTextView::setCustomFont(const std::optional<QFont>& font) {
  if (font == customFont_) return;
  customFont_ = font;
  updateTextWithEllipsis();
}

void CanTruncatedTextView::setCustomTextColor(const std::optional<QColor>& color) {
  customTextColor_ = color;
  show(toPlainText());
}

void CanTruncatedTextView::setTextWithEllipsis(const QString& text) {
  show(customFont_ ? truncateForTextView(text, width(), *customFont_) : text);
  setToolTip(text);
}

void CanTruncatedTextView::updateTextWithEllipsis() {
  QString current = toPlainText();
  show(customFont_ ? truncateForTextView(current, width(), *customFont_) : current);
}

void CanTruncatedTextView::awakeFromNib() { updateTextWithEllipsis(); }

void CanTruncatedTextView::show(const QString& text) {
  setPlainText(text);
  QTextCursor all(document());
  all.select(QTextCursor::Document);
  QTextCharFormat format;
  format.setFont(customFont_.value_or(font()));
  if (customTextColor_) format.setForeground(*customTextColor_);
  all.mergeCharFormat(format);
  applyAlignment();
}

NotScrollTextView::NotScrollTextView(QWidget* parent) : StaticTextView(parent) {}

void NotScrollTextView::setString(const QString& text) {
  setPlainText(text);
  applyAlignment();
  setToolTip(text);
}

MessageTextView::MessageTextView(QWidget* parent) : StaticTextView(parent) { setAlignment(Qt::AlignHCenter); }

void MessageTextView::setString(const QString& text) {
  setPlainText(text);
  applyAlignment();
}
