#include "ViewController/Update/ContentManager/ReleaseNotesDocument.h"

#include <QRegularExpression>

#include <cmath>

#include "Kit/ApplicationLook.h"

ReleaseNotesDocument::ReleaseNotesDocument(QObject* parent) : QTextDocument(parent) {
  setDocumentMargin(kMargin);
  setDefaultFont(vc::kit::ApplicationLook::font(kFontPixels));
  setUndoRedoEnabled(false);
}

void ReleaseNotesDocument::setNotes(const QString& html) { setHtml(prepared(html)); }

double ReleaseNotesDocument::heightAt(double width) {
  setTextWidth(width);
  return std::ceil(size().height());
}

QString ReleaseNotesDocument::prepared(const QString& html) {
  QString text = html;
  if (text.toUtf8().size() > kMaxBytes) {
    QByteArray cut = text.toUtf8().left(kMaxBytes);
    text = QString::fromUtf8(cut);  // a character cut in half becomes one replacement mark
  }
  // The layout would show a script's text as text; neither runs.
  static const QRegularExpression script(QStringLiteral("<script\\b[^>]*>.*?(</script\\s*>|$)"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
  text.remove(script);
  // Pictures and linked style sheets are never fetched; without the tags no
  // empty frame shows, and the layout does not drop the text after a <link>.
  static const QRegularExpression fetched(QStringLiteral("<(img|link)\\b[^>]*>"),
                                          QRegularExpression::CaseInsensitiveOption);
  text.remove(fetched);
  return text;
}

QVariant ReleaseNotesDocument::loadResource(int, const QUrl&) { return {}; }
