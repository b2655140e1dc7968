#include "ViewController/Alert/SheetViewController.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>
#include <QTextFrame>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/ViewExtension.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"
#include "View/SystemControlButton.h"

using namespace AppConstants;

SheetViewController::SheetViewController(QWidget* parent) : QDialog(parent) {
  setModal(false);
  setWindowFlags(Qt::Sheet | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_StyledBackground, true);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

SheetViewController::~SheetViewController() {
  if (shake_) shake_->stop();
}

void SheetViewController::setPreferredContentSize(QSize size) {
  preferred_ = size;
  // A sheet on show grows and shrinks about its centre line, so it stays
  // centred over the window its presenter centred it on.
  const int oldWidth = width();
  setFixedSize(size);
  if (isVisible() && oldWidth != size.width()) move(x() + (oldWidth - size.width()) / 2, y());
}

void SheetViewController::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  // The frame: a hairline that parts the sheet from a page as white as it.
  QPainter p(this);
  p.setPen(colorWithHex(QString::fromLatin1(kFrameHex)));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void SheetViewController::setCloseControl(SystemControlButton* control, std::function<void()> close) {
  closeControl_ = control;
  closeAction_ = std::move(close);
  if (!control) return;
  control->onClick = [this] { runCloseAction(); };
  control->raise();
}

void SheetViewController::runCloseAction() {
  if (dismissed_ || !closeAction_ || !closeControl_ || !closeControl_->isEnabled()) return;
  // The action may dismiss the sheet: it runs on a copy.
  auto action = closeAction_;
  action();
}

void SheetViewController::reject() { runCloseAction(); }

bool SheetViewController::event(QEvent* event) {
  // Parts added later lie above earlier ones: the close control goes back on top.
  if (closeControl_ && (event->type() == QEvent::Show || event->type() == QEvent::ChildAdded ||
                        event->type() == QEvent::LayoutRequest))
    closeControl_->raise();
  return QDialog::event(event);
}

void SheetViewController::closeEvent(QCloseEvent* event) {
  if (!dismissed_) event->ignore();
}

void SheetViewController::dismissByPresenter() {
  if (dismissed_) return;
  dismissed_ = true;
  if (shake_) shake_->stop();
  emit sheetDismissed();
  done(QDialog::Accepted);
}

bool SheetViewController::isShaking() const {
  return shake_ && shake_->state() == QAbstractAnimation::Running;
}

void SheetViewController::shakeWindow(int durationMs) {
  if (!isVisible()) return;
  if (shake_) shake_->stop();
  const QPoint origin = pos();
  auto* anim = new QVariantAnimation(this);
  anim->setDuration(durationMs);
  anim->setEasingCurve(QEasingCurve::Linear);
  anim->setStartValue(origin);
  anim->setKeyValueAt(0.125, origin + QPoint(-kShakeOffset, 0));
  anim->setKeyValueAt(0.375, origin + QPoint(kShakeOffset, 0));
  anim->setKeyValueAt(0.625, origin + QPoint(-kShakeOffset, 0));
  anim->setKeyValueAt(0.875, origin + QPoint(kShakeOffset, 0));
  anim->setEndValue(origin);
  connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { move(v.toPoint()); });
  shake_ = anim;
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

int SheetViewController::calculateTextViewHeight(const QString& text, const QFont& font, int width) {
  QTextDocument doc;
  doc.setDefaultFont(font);
  doc.setDocumentMargin(0);
  QTextFrameFormat frame = doc.rootFrame()->frameFormat();
  frame.setLeftMargin(StaticTextView::kLineFragmentPadding);
  frame.setRightMargin(StaticTextView::kLineFragmentPadding);
  doc.rootFrame()->setFrameFormat(frame);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  doc.setDefaultTextOption(option);
  doc.setPlainText(text);
  doc.setTextWidth(width);
  return static_cast<int>(std::ceil(doc.size().height()));
}

QLabel* SheetViewController::addIcon(QVBoxLayout* layout) {
  auto* icon = new QLabel(this);
  icon->setFixedSize(kIconSide, kIconSide);
  icon->setAlignment(Qt::AlignCenter);
  layout->addWidget(icon, 0, Qt::AlignHCenter);
  return icon;
}

QLabel* SheetViewController::addTitle(QVBoxLayout* layout) {
  auto* title = new QLabel(this);
  title->setFont(sfProBoldFont(13));
  QPalette p = title->palette();
  p.setColor(QPalette::WindowText, colorWithHex(blackColorHex));
  title->setPalette(p);
  title->setAlignment(Qt::AlignCenter);
  title->setFixedHeight(kTitleHeight);
  layout->addWidget(title);
  return title;
}

NotScrollTextView* SheetViewController::addDescription(QVBoxLayout* layout) {
  auto* desc = new NotScrollTextView(this);
  desc->setFont(sfProFont(12));
  QPalette p = desc->palette();
  p.setColor(QPalette::Text, colorWithHex(blackColorHex));
  desc->setPalette(p);
  desc->setCustomAlignment(Qt::AlignHCenter);
  desc->setWordWrapMode(QTextOption::WordWrap);
  layout->addWidget(desc);
  return desc;
}

QHBoxLayout* SheetViewController::addButtonRow(QVBoxLayout* layout, BorderButton* secondary, HighLightButton* primary) {
  auto* row = new QHBoxLayout;
  row->setSpacing(kButtonGap);
  secondary->setFixedHeight(kButtonHeight);
  primary->setFixedHeight(kButtonHeight);
  row->addWidget(secondary, 1);
  row->addWidget(primary, 1);
  layout->addLayout(row);
  return row;
}

void SheetViewController::setIcon(QLabel* icon, const QImage& image) {
  if (image.isNull()) {
    icon->clear();
    return;
  }
  icon->setPixmap(QPixmap::fromImage(
      image.scaled(icon->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void SheetViewController::setDescription(NotScrollTextView* view, const QString& text) {
  view->setString(text);
  view->setToolTip(text);
}

void SheetViewController::stylePrimary(HighLightButton* button, const QFont& font, const QString& title,
                                       bool enabled) {
  applyPrimaryStyle(button, font);
  button->setFocusPolicy(Qt::NoFocus);
  button->setCustomTitle(title);
  button->setEnabled(enabled);
}

void SheetViewController::styleSecondary(BorderButton* button, const QFont& font, const QString& title) {
  applySecondaryStyle(button, font);
  button->setFocusPolicy(Qt::NoFocus);
  button->setCustomTitle(title);
}
