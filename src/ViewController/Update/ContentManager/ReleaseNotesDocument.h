// ReleaseNotesDocument: release notes (HTML from the update-information
// file, which comes from the network) as static rich text.
//
// Nothing in the notes runs or reaches out: the text layout has no script
// engine, and every resource the notes name - pictures, style sheets, from
// the web or from local files - is refused, so showing or measuring notes
// never opens a file or a connection. Notes longer than kMaxBytes are cut
// there, which keeps the layout time bounded.
//
// The new-version dialog shows the notes in this document and the measurer
// measures them in it, so the measured height is the height shown.
//
// Threads: a document belongs to the thread that made it; any thread may
// make one.
#pragma once

#include <QString>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

class ReleaseNotesDocument : public QTextDocument {
 public:
  static constexpr qsizetype kMaxBytes = 256 * 1024;
  static constexpr double kMargin = 8;       // around the notes, like a page body's
  static constexpr int kFontPixels = 13;

  explicit ReleaseNotesDocument(QObject* parent = nullptr);

  void setNotes(const QString& html);
  // The laid-out height at `width` (rounded up to a whole point).
  double heightAt(double width);

  // The notes as they are given to the layout: cut to kMaxBytes, without
  // <script> elements (and their text) and without <img> and <link> tags.
  static QString prepared(const QString& html);

 protected:
  QVariant loadResource(int type, const QUrl& name) override;
};
