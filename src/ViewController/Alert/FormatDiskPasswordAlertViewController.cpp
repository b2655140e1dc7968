/*
 * Collects a new password, its repetition and an optional hint for an encrypted format. Edits in
 * either password field run controlTextDidChange, which decides whether Choose is enabled; both
 * buttons go through buttonClicked to the closure stored by configure. All wording is set in
 * changeTextDisplay, once at construction and again on each language change, without touching the
 * password or hint text.
 */
#include "ViewController/Alert/FormatDiskPasswordAlertViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "Shared/AppConstants.h"
#include "Shared/InterfaceLanguage.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Extension/StringExtension.h"
#include "Extension/ViewExtension.h"
#include "Kit/View.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "ViewController/Main/Alert/SecureTextField.h"

using namespace AppConstants;

namespace {

QLabel* caption(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFont(sfProFont(13));
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, colorWithHex(blackColorHex));
  label->setPalette(p);
  return label;
}

}  // namespace

FormatDiskPasswordAlertViewController::FormatDiskPasswordAlertViewController(QWidget* parent)
    : SheetViewController(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(6);
  const QColor dimmed = colorWithHex(blackColorHex, 0.46);

  password_ = new SecureTextField;
  password_->setPlaceholderAttributes(dimmed, sfProFont(13));
  verify_ = new SecureTextField;
  verify_->setPlaceholderAttributes(dimmed, sfProFont(13));
  hint_ = new QPlainTextEdit;
  hint_->setFont(sfProFont(13));
  hint_->setFrameShape(QFrame::NoFrame);
  // Tab moves to the next widget instead of entering a tab character in the hint.
  hint_->setTabChangesFocus(true);

  passwordTitle_ = caption(this);
  verifyTitle_ = caption(this);
  hintTitle_ = caption(this);
  layout->addWidget(passwordTitle_);
  layout->addWidget(plate(password_, 34));
  layout->addSpacing(6);
  layout->addWidget(verifyTitle_);
  layout->addWidget(plate(verify_, 34));
  layout->addSpacing(6);
  layout->addWidget(hintTitle_);
  layout->addWidget(plate(hint_, 72));
  layout->addStretch(1);

  cancel_ = new BorderButton(this);
  choose_ = new HighLightButton(this);
  styleSecondary(cancel_, sfProMediumFont(13), QString());
  stylePrimary(choose_, sfProMediumFont(13), QString(), false);
  auto* row = addButtonRow(layout, cancel_, choose_);
  // The stretch in front takes up the spare width and pushes the two fixed-width buttons to the
  // right.
  row->insertStretch(0, 1);
  cancel_->setFixedWidth(110);
  choose_->setFixedWidth(110);

  // Both fields are watched, since an edit in either one can make or break the match.
  for (SecureTextField* f : {password_, verify_}) {
    connect(f, &QLineEdit::textChanged, this, [this] { controlTextDidChange(); });
    QPalette p = f->palette();
    p.setColor(QPalette::Text, colorWithHex(blackColorHex));
    p.setColor(QPalette::Base, Qt::transparent);
    f->setPalette(p);
  }
  connect(cancel_, &FlatButton::clicked, this, [this] { buttonClicked(cancel_); });
  connect(choose_, &FlatButton::clicked, this, [this] { buttonClicked(choose_); });
  setPreferredContentSize(QSize(kSheetWidth, kSheetHeight));
  // The captions and buttons were created without wording, so this first call gives them their
  // text before any language change occurs.
  changeTextDisplay();

  languageToken_ = InterfaceLanguage::observeChanges(this, [this] { changeTextDisplay(); });
}

void FormatDiskPasswordAlertViewController::changeTextDisplay() {
  passwordTitle_->setText(localize("Password"));
  verifyTitle_->setText(localize("Verify"));
  hintTitle_->setText(localize("Password hint (recommended)"));
  password_->setPlaceholderText(localize("Password"));
  verify_->setPlaceholderText(localize("Verify Password"));
  cancel_->setCustomTitle(localize("Cancel"));
  choose_->setCustomTitle(localize("Choose"));
}

// Wraps a field in a tinted box of fixed height and returns the box for the layout; the content
// becomes its child.
QWidget* FormatDiskPasswordAlertViewController::plate(QWidget* content, int height) {
  auto* bg = new vc::kit::View(this);
  bg->setFixedHeight(height);
  bg->layer().setBackgroundColor(colorWithHex("#F0F6F7"));
  bevelWithRadius(bg, radius6);
  auto* inner = new QHBoxLayout(bg);
  inner->setContentsMargins(8, 2, 8, 2);
  content->setParent(bg);
  content->setAutoFillBackground(false);
  if (auto* edit = qobject_cast<QPlainTextEdit*>(content)) {
    // A plain text edit paints its text area through a separate viewport, so the viewport's fill
    // is switched off as well to let the box's tint show.
    edit->viewport()->setAutoFillBackground(false);
    edit->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; }").arg(blackColorHex));
  }
  inner->addWidget(content);
  return bg;
}

void FormatDiskPasswordAlertViewController::configure(Callback callback) {
  buttonActionCallback_ = std::move(callback);
}

void FormatDiskPasswordAlertViewController::controlTextDidChange() {
  const QString password = password_->text();
  // The comparison is exact, with no stripping: "abc" and "abc" enable Choose, while "abc" and
  // "abc " do not. Two empty fields match but stay refused by the first test.
  choose_->setEnabled(!password.isEmpty() && password == verify_->text());
}

void FormatDiskPasswordAlertViewController::buttonClicked(QObject* sender) {
  if (!buttonActionCallback_) return;
  // The hint is stripped at both ends, but the password is passed as typed. The hint is copied
  // before the closure runs, so a closure that hides the sheet, and thereby clears the field,
  // still receives it.
  const QString hint = trimmingWhitespaces(hint_->toPlainText());
  if (sender == cancel_) {
    buttonActionCallback_(ButtonType::cancel, password_->text(), hint);
  } else if (sender == choose_) {
    buttonActionCallback_(ButtonType::choose, password_->text(), hint);
  }
}

void FormatDiskPasswordAlertViewController::showEvent(QShowEvent* event) {
  SheetViewController::showEvent(event);
  password_->setFocus(Qt::OtherFocusReason);
}

void FormatDiskPasswordAlertViewController::hideEvent(QHideEvent* event) {
  // Keeps a hint from one showing out of the next.
  hint_->clear();
  SheetViewController::hideEvent(event);
}
