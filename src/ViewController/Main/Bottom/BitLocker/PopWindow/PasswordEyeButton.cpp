#include "ViewController/Main/Bottom/BitLocker/PopWindow/PasswordEyeButton.h"

#include <QMouseEvent>
#include <QPainter>

#include "Kit/Bundle.h"

PasswordEyeButton::PasswordEyeButton(QWidget* parent) : vc::kit::Button(parent) { setCheckable(true); }

PasswordEyeButton::PasswordEyeButton(const QImage& defaultClick, const QImage& hoverClick,
                                     const QImage& pressedClick, const QImage& defaultUnClick,
                                     const QImage& hoverUnClick, const QImage& pressedUnClick, QWidget* parent)
    : PasswordEyeButton(parent) {
  this->defaultClick = defaultClick;
  this->hoverClick = hoverClick;
  this->pressedClick = pressedClick;
  this->defaultUnClick = defaultUnClick;
  this->hoverUnClick = hoverUnClick;
  this->pressedUnClick = pressedUnClick;
}

PasswordEyeButton* PasswordEyeButton::withStandardImages(QWidget* parent) {
  const vc::kit::Bundle& bundle = vc::kit::Bundle::main();
  const QSize size(40, 40);  // drawn at 20 points, sharp at 2x
  auto image = [&](const char* name) { return bundle.image(QString::fromLatin1(name), size); };
  auto* button = new PasswordEyeButton(image("icon_preview_open_nor"), image("icon_preview_open_hov"),
                                       image("icon_preview_open_pre"), image("icon_preview_close_nor"),
                                       image("icon_preview_close_hov"), image("icon_preview_close_pre"), parent);
  button->awakeFromNib();
  return button;
}

void PasswordEyeButton::awakeFromNib() {
  if (!defaultUnClick.isNull()) setImage(defaultUnClick);
}

void PasswordEyeButton::showIfPresent(const QImage& on, const QImage& off) {
  const QImage& chosen = isChecked() ? on : off;
  if (!chosen.isNull()) setImage(chosen);
}

void PasswordEyeButton::draw(QPainter& painter) {
  if (image().isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(aspectFitRect(rect(), image().size()), image());
}

void PasswordEyeButton::enterEvent(QEnterEvent*) { showIfPresent(hoverClick, hoverUnClick); }

void PasswordEyeButton::leaveEvent(QEvent*) { showIfPresent(defaultClick, defaultUnClick); }

void PasswordEyeButton::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  clickCounter().press(*event);
  showIfPresent(pressedClick, pressedUnClick);
}

void PasswordEyeButton::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  showIfPresent(defaultClick, defaultUnClick);
  // The platform's click flips a checkable button, then sends clicked().
  if (clickCounter().count() == 1) performClick();
}
