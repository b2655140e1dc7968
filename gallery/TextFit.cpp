/*
 * Walks a widget tree and reports the texts that their labels and buttons cannot show whole.
 * textFitFindings picks the widgets that can be seen and hands each to checkLabel or checkButton,
 * which measure the text with the control's font and append at most one finding to a shared list.
 * Sizes are compared in the widget's current state, so it must be laid out before the call.
 * textFitLine then turns a finding into one line of a tab-separated report.
 */
#include "TextFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <cmath>

#include "View/FlatButton.h"
#include "View/TextTruncation.h"

namespace {

// The position is relative to top, which must be w itself or an ancestor, as mapTo demands. The
// result is part of TextFitFinding::key(), so a control that moves or changes size between two
// runs counts as a different one.
QString place(const QWidget& w, const QWidget& top) {
  const QPoint at = w.mapTo(&top, QPoint(0, 0));
  return QStringLiteral("%1@%2,%3 %4x%5")
      .arg(QString::fromLatin1(w.metaObject()->className()))
      .arg(at.x())
      .arg(at.y())
      .arg(w.width())
      .arg(w.height());
}

// Rounds the need up, so 130.2 against a room of 120 reads "131 wide in 120".
QString need(double needed, int have, const char* what) {
  return QStringLiteral("%1 %2 in %3").arg(std::ceil(needed)).arg(QLatin1String(what)).arg(have);
}

// The room a label draws its text in: its contents less margin and indent.
QRect textRoom(const QLabel& label) {
  QRect r = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
  // A negative indent, QLabel's default, counts as none. With contents 120 wide, a margin of 2 and
  // a left indent of 4, the room is 120 - 4 - 4 = 112.
  const int indent = label.indent() > 0 ? label.indent() : 0;
  if (label.alignment() & Qt::AlignLeft) r.setLeft(r.left() + indent);
  if (label.alignment() & Qt::AlignRight) r.setRight(r.right() - indent);
  return r;
}

void checkLabel(const QLabel& label, const QWidget& top, std::vector<TextFitFinding>& out) {
  const QString text = label.text();
  if (text.isEmpty()) return;
  // A label that shortened its text keeps the whole in its tool tip.
  const QString whole = label.toolTip();
  // Without its last character and the space before it, the text must begin the tool tip: "Photos
  // and …" matches "Photos and Videos". A text that merely ends in an ellipsis, with no such tool
  // tip, goes on to be measured. A match returns at once, since the shortened text would usually
  // fit and hide the loss.
  if (text.endsWith(kEllipsis) && !whole.isEmpty() && whole != text && whole.startsWith(text.chopped(1).trimmed())) {
    out.push_back({QStringLiteral("elided"), place(label, top), whole, QStringLiteral("shown \"%1\"").arg(text)});
    return;
  }
  const QRect room = textRoom(label);
  if (room.width() <= 0 || room.height() <= 0) return;
  const bool rich = label.textFormat() == Qt::RichText ||
                    (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
  QSizeF size;
  if (rich || label.wordWrap()) {
    QTextDocument doc;
    doc.setDefaultFont(label.font());
    // A document has a margin of 4 by default, which would add 8 to both width and height.
    doc.setDocumentMargin(0);
    if (rich) doc.setHtml(text);
    else doc.setPlainText(text);
    // Wrapped text is laid out at the room's width, so too much of it shows as height; it is too
    // wide only when something in it cannot be broken.
    if (label.wordWrap()) doc.setTextWidth(room.width());
    size = QSizeF(doc.idealWidth(), doc.size().height());
  } else {
    const QFontMetricsF m(label.font());
    double width = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) width = std::max(width, m.horizontalAdvance(line));
    // Leading lies between lines, not after the last: two lines with a spacing of 16 and a leading
    // of 1 need 31.
    size = QSizeF(width, lines.size() * m.lineSpacing() - m.leading());
  }
  const QString shown = rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
  // Half a pixel of slack: advances are fractional, the room is whole.
  if (size.width() > room.width() + 0.5) {
    // Width is tested first, so a text too large both ways is reported as "wide" only.
    out.push_back({QStringLiteral("cut"), place(label, top), shown, need(size.width(), room.width(), "wide")});
  } else if (size.height() > room.height() + 0.5) {
    out.push_back({QStringLiteral("cut"), place(label, top), shown, need(size.height(), room.height(), "high")});
  }
}

void checkButton(const QAbstractButton& button, const QWidget& top, std::vector<TextFitFinding>& out) {
  // A FlatButton is measured by its custom title and title font against the button's full width,
  // and never reaches the style-based test below.
  if (const auto* flat = qobject_cast<const FlatButton*>(&button)) {
    const QString title = flat->customTitle().value_or(QString());
    if (title.isEmpty()) return;
    const double width = QFontMetricsF(flat->titleFont().value_or(flat->font())).horizontalAdvance(title);
    if (width > button.width() + 0.5) {
      out.push_back({QStringLiteral("cut"), place(button, top), title, need(width, button.width(), "wide")});
    }
    return;
  }
  const QString text = button.text();
  if (text.isEmpty()) return;
  // Check boxes, radio buttons and push buttons: what their style needs.
  if (qobject_cast<const QCheckBox*>(&button) || qobject_cast<const QRadioButton*>(&button) ||
      button.inherits("QPushButton")) {
    // The size hint includes what the style adds around the text, such as the indicator or
    // padding, so it is compared with the whole button.
    const int needed = button.sizeHint().width();
    if (needed > button.width()) {
      out.push_back({QStringLiteral("cut"), place(button, top), text, need(needed, button.width(), "wide")});
    }
  }
}

}  // namespace

std::vector<TextFitFinding> textFitFindings(QWidget& top) {
  std::vector<TextFitFinding> out;
  QList<QWidget*> widgets = top.findChildren<QWidget*>();
  // findChildren leaves out the widget it is called on, so top is added by hand.
  widgets.prepend(&top);
  for (QWidget* w : widgets) {
    // Visibility is asked relative to top, so the check also works while top itself is not shown.
    if (!w->isVisibleTo(&top) && w != &top) continue;
    // A control scrolled out of its view or outside its window is not seen.
    if (w != &top && !QRect(QPoint(0, 0), top.size()).intersects(QRect(w->mapTo(&top, QPoint(0, 0)), w->size())))
      continue;
    if (const auto* label = qobject_cast<const QLabel*>(w)) checkLabel(*label, top, out);
    else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) checkButton(*button, top, out);
  }
  return out;
}

QString textFitLine(const QString& path, const TextFitFinding& f) {
  QString text = f.text;
  // A tab separates fields and a newline ends a finding, so neither may stay in the text.
  text.replace(QLatin1Char('\n'), QLatin1String("\\n")).replace(QLatin1Char('\t'), QLatin1Char(' '));
  return QStringList{path, f.kind, f.control, f.detail, text}.join(QLatin1Char('\t'));
}
