#include "ViewController/Main/Bottom/BitLocker/PopWindow/PasswordViewController.h"

#include <QEvent>
#include <QSignalBlocker>
#include <QTextBoundaryFinder>

#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Kit/Layer.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/CredentialTextFields.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/PasswordEyeButton.h"

namespace {

constexpr const char* kFieldBackground = "#F0F6F7";
constexpr const char* kBorder = "#85ACF4";

// Keeps the three controls laid out whenever the page view changes size.
class EntryView : public vc::kit::View {
 public:
  explicit EntryView(std::function<void()> relayout) : relayout_(std::move(relayout)) {}

 protected:
  void resizeEvent(QResizeEvent* event) override {
    vc::kit::View::resizeEvent(event);
    relayout_();
  }

 private:
  std::function<void()> relayout_;
};

void styleField(QLineEdit* field) {
  field->setFont(sfProFont(13));
  QPalette p = field->palette();
  p.setColor(QPalette::Base, QColor(colorWithHex(kFieldBackground)));
  p.setColor(QPalette::Text, QColor(colorWithHex("#1D1D1F")));
  field->setPalette(p);
}

}  // namespace

PasswordViewController::PasswordViewController(QObject* parent) : QObject(parent) {}

PasswordViewController::~PasswordViewController() {
  // The owner normally holds the view; one never placed goes with us.
  if (view_ && !view_->parentWidget()) delete view_.data();
}

vc::kit::View* PasswordViewController::view() {
  if (!view_) viewDidLoad();
  return view_;
}

void PasswordViewController::viewDidLoad() {
  needSpace_ = bRecoveryKey;
  QPointer<PasswordViewController> self(this);
  view_ = new EntryView([self] {
    if (self) self->layout();
  });
  view_->resize(517, kHeight);
  view_->layer().setCornerRadius(6);
  view_->layer().setBorderWidth(3);
  view_->layer().setBorderColor(QColor(colorWithHex(kBorder)));
  view_->layer().setBackgroundColor(QColor(colorWithHex(kFieldBackground)));

  eye_ = PasswordEyeButton::withStandardImages(view_);
  eye_->setFocusPolicy(Qt::NoFocus);
  connect(eye_, &QAbstractButton::clicked, this, &PasswordViewController::passwordImageButtonAction);

  secure_ = new PasteSecureTextField(view_);
  plain_ = new PasswordTextField(view_);
  for (QLineEdit* field : {static_cast<QLineEdit*>(secure_), static_cast<QLineEdit*>(plain_)}) {
    styleField(field);
    connect(field, &QLineEdit::textEdited, this, [this, field] { controlTextDidChange(field); });
  }
  layout();
  showPassword();
  currentBecomeFirstResponder();
}

void PasswordViewController::layout() {
  if (!view_) return;
  const int w = view_->width(), h = view_->height();
  eye_->setGeometry(w - kInset - kButtonSide, (h - kButtonSide) / 2, kButtonSide, kButtonSide);
  // Inside the 3-point border, the text line centred vertically.
  const QRect field(kInset, 3, eye_->x() - kInset - kInset, h - 6);
  secure_->setGeometry(field);
  plain_->setGeometry(field);
}

QString PasswordViewController::textSpacing(const QString& text, bool needSpace) {
  if (!needSpace) return text;
  QString bare = text;
  bare.remove(QLatin1Char('-'));
  QString out;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, bare);
  int start = 0, index = 0;
  for (int end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
    if (index > 0 && index % kGroupSize == 0) out += QLatin1Char('-');
    out += bare.mid(start, end - start);
    start = end;
    ++index;
  }
  return out;
}

void PasswordViewController::controlTextDidChange(QLineEdit* field) {
  const QString shown = textSpacing(field->text(), needSpace_);
  {
    // Written back every time: that also drops the field's edit history.
    const QSignalBlocker blocker(field);
    const int cursor = field->cursorPosition();
    const bool atEnd = cursor == field->text().size();
    field->setText(shown);
    field->setCursorPosition(atEnd ? int(shown.size()) : std::min<int>(cursor, int(shown.size())));
  }
  stringValue_ = shown;
  emit stringValueChanged(stringValue_);
}

void PasswordViewController::showPassword() {
  if (!view_) return;
  {
    const QSignalBlocker a(plain_), b(secure_);
    plain_->setText(stringValue_);
    secure_->setText(stringValue_);
  }
  const bool on = eye_->isOn();
  plain_->setVisible(on);
  secure_->setVisible(!on);
}

void PasswordViewController::currentBecomeFirstResponder() {
  if (!view_) return;
  QLineEdit* field = eye_->isOn() ? static_cast<QLineEdit*>(plain_) : static_cast<QLineEdit*>(secure_);
  field->setFocus(Qt::OtherFocusReason);
  // The caret at the end, nothing selected: a credential is not to be
  // replaced by the next key by accident.
  field->deselect();
  field->end(false);
}

void PasswordViewController::passwordImageButtonAction() {
  showPassword();
  currentBecomeFirstResponder();
}

void PasswordViewController::clear() {
  stringValue_.clear();
  if (!view_) return;
  const QSignalBlocker a(plain_), b(secure_);
  plain_->clear();
  secure_->clear();
}
