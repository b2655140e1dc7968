/*
 * Hosts the space analysis content in a window and makes closing depend on the content's approval.
 * A close that content_ has not approved is ignored and becomes a queued closeButtonClicked call
 * on the content; once closeApproved() is true, the next close is accepted and the window leaves
 * the registry.
 */
#include "ViewController/SpaceAnalyze/Result/VC/SpaceAnalyzeWindowController.h"

#include <QCloseEvent>

#include "App/SpaceAnalyzeWindowRegistry.h"
#include "Extension/WindowExtension.h"

SpaceAnalyzeWindowController::SpaceAnalyzeWindowController(SpaceAnalyzeEnvironment env, QWidget* parent)
    : MainWindow(parent), content_(new SpaceAnalyzeViewController(std::move(env))) {
  setObjectName(QStringLiteral("SpaceAnalyzeWindowController"));
  setWindowTitle(QStringLiteral("Space Analyzer"));
  setContentView(content_);
  setMinimumSize(SpaceAnalyzeViewController::kMinWidth, SpaceAnalyzeViewController::kMinHeight);
  resize(SpaceAnalyzeViewController::kMinWidth, SpaceAnalyzeViewController::kMinHeight);
  hideAllButton(this, true);
  canMovable(this, true);
  registerController(this);
}

// Covers a window that is destroyed without an accepted close event.
SpaceAnalyzeWindowController::~SpaceAnalyzeWindowController() { unregisterController(this); }

void SpaceAnalyzeWindowController::closeEvent(QCloseEvent* event) {
  if (!content_->closeApproved()) {
    // Asked outside this event: the answer closes the window again.
    event->ignore();
    QMetaObject::invokeMethod(content_, &SpaceAnalyzeViewController::closeButtonClicked, Qt::QueuedConnection);
    return;
  }
  unregisterController(this);
  event->accept();
}
