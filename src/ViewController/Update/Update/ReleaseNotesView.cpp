/*
 * Shows release notes through a ReleaseNotesDocument of its own and hands clicked links to
 * Application::openBrower.
 */
#include "ViewController/Update/Update/ReleaseNotesView.h"

#include "Extension/ApplicationExtension.h"
#include "ViewController/Update/ContentManager/ReleaseNotesDocument.h"

ReleaseNotesView::ReleaseNotesView(QWidget* parent)
    : QTextBrowser(parent), document_(new ReleaseNotesDocument(this)) {
  setDocument(document_);
  setFrameShape(QFrame::NoFrame);
  // With this off a click leaves the shown notes in place, yet anchorClicked is still emitted and
  // reaches the handler below.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setContextMenuPolicy(Qt::NoContextMenu);
  setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
  connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl& url) { Application::openBrower(url.toString()); });
}

void ReleaseNotesView::setNotes(const QString& html) {
  document_->setNotes(html);
  // New notes start at the top, wherever the previous ones were scrolled.
  moveCursor(QTextCursor::Start);
  ensureCursorVisible();
}

QVariant ReleaseNotesView::loadResource(int, const QUrl&) { return {}; }
