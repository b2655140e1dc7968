/*
 * Builds one document from two phrases, remembers where the link phrase lies, and compares the
 * text position under the pointer with that range. Both the hand cursor and the click depend on
 * isOnLink and on an address being set. The constructor without texts leaves the range empty, so
 * there the pointer is never on a link.
 */
#include "View/LinkableTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QScrollBar>

#include "Extension/ApplicationExtension.h"
#include "Extension/AttributedText.h"
#include "Kit/ApplicationLook.h"
#include "Tools/ConsoleLog.h"

LinkableTextView::LinkableTextView(const QString& normalText, const QString& linkText, const QFont& normalFont,
                                   const QFont& linkFont, const QColor& normalColor, const QColor& linkColor,
                                   QWidget* parent)
    : QTextEdit(parent),
      normalFont_(normalFont),
      linkFont_(linkFont),
      normalColor_(normalColor),
      linkColor_(linkColor) {
  setGeometry(0, 0, kWidth, kHeight);
  commonInit();
  setupAttributedString(normalText, linkText);
}

LinkableTextView::LinkableTextView(QWidget* parent)
    : QTextEdit(parent),
      normalFont_(vc::kit::ApplicationLook::font(14)),
      linkFont_(vc::kit::ApplicationLook::font(14)),
      normalColor_(Qt::black),
      linkColor_(Qt::blue) {
  commonInit();
}

void LinkableTextView::commonInit() {
  setReadOnly(true);
  setTextInteractionFlags(Qt::NoTextInteraction);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  document()->setDocumentMargin(0);
  // Without tracking, moves would arrive only while a button is held, and the cursor would not
  // change on hovering.
  viewport()->setMouseTracking(true);
  viewport()->setCursor(Qt::ArrowCursor);
}

void LinkableTextView::setupAttributedString(const QString& normalText, const QString& linkText) {
  QString full = normalText + QLatin1Char(' ') + linkText;
  AttributedString text(full);
  // The whole text gets the normal look first; the link's attributes then go over their part.
  text.addAttributes(0, full.size(), normalFont_, normalColor_);
  linkRange_.reset();
  // Searching for an empty string would succeed at 0, so that case is ruled out first. With "See
  // the" and "terms" the full text is "See the terms", the phrase is found at 8 and the range is
  // [8, 13).
  qsizetype at = linkText.isEmpty() ? -1 : full.indexOf(linkText);
  if (at >= 0) {
    text.addAttributes(at, linkText.size(), linkFont_, linkColor_);
    linkRange_ = std::make_pair(int(at), int(at + linkText.size()));
  }
  text.applyTo(*document());
}

void LinkableTextView::setLinkAddress(std::optional<QString> address) { linkAddress_ = std::move(address); }

bool LinkableTextView::isOnLink(QPoint viewportPos) const {
  if (!linkRange_) return false;
  // The layout works in document coordinates, so the scroll offsets are added to the viewport
  // position.
  QPointF inDocument(viewportPos.x() + horizontalScrollBar()->value(), viewportPos.y() + verticalScrollBar()->value());
  // An exact hit gives -1 away from the text, which falls below any range start, so blank space
  // beside the phrase does not count as the link.
  int at = document()->documentLayout()->hitTest(inDocument, Qt::ExactHit);
  return at >= linkRange_->first && at < linkRange_->second;
}

void LinkableTextView::mousePressEvent(QMouseEvent* event) {
  QTextEdit::mousePressEvent(event);
  ConsoleLog::info(QStringLiteral("打开文件"));
  if (event->button() == Qt::LeftButton && linkAddress_ && isOnLink(event->position().toPoint())) {
    Application::openBrower(*linkAddress_);
  }
}

void LinkableTextView::mouseMoveEvent(QMouseEvent* event) {
  QTextEdit::mouseMoveEvent(event);
  // A changed address shows in the cursor at the next move.
  bool hand = linkAddress_ && isOnLink(event->position().toPoint());
  viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}
