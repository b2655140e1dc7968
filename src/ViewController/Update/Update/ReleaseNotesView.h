// ReleaseNotesView: the new-version dialog's notes - static rich text in a
// ReleaseNotesDocument (no scripts, nothing loaded), without scroll bars or
// a context menu, scrolled by the wheel when taller than the view. A click
// on a link opens it in the browser through the workspace, which opens only
// http and https addresses; nothing is followed inside the view.
//
// Threads: main thread only.
#pragma once

#include <QTextBrowser>

class ReleaseNotesDocument;

class ReleaseNotesView : public QTextBrowser {
  Q_OBJECT
 public:
  explicit ReleaseNotesView(QWidget* parent = nullptr);
  void setNotes(const QString& html);
  ReleaseNotesDocument* notesDocument() const { return document_; }

 protected:
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  ReleaseNotesDocument* document_;
};
