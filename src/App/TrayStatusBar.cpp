/*
 * Each item wraps one tray icon, or none when the desktop has no tray at the moment the item is
 * made. That choice is final for the item: without an icon, the picture and action setters do
 * nothing and hasButton stays false.
 */
#include "App/TrayStatusBar.h"

#include <QPainter>
#include <QPalette>
#include <QSystemTrayIcon>

#include "Kit/Bundle.h"

namespace {

constexpr int kIconSize = 22;  // the tray's usual square

// The picture drawn in the tray's text colour: the desktop does not tint
// tray icons, so a template picture is tinted here.
QIcon trayIcon(const QString& name, bool isTemplate) {
  QImage image = vc::kit::Bundle::main().image(name, QSize(kIconSize, kIconSize));
  if (image.isNull()) return {};
  if (isTemplate) {
    QPainter p(&image);
    // SourceIn keeps the picture's own transparency and replaces only its colour: a
    // half-transparent pixel becomes half-transparent text colour, and a clear one stays clear.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), QPalette().color(QPalette::WindowText));
  }
  return QIcon(QPixmap::fromImage(image));
}

class TrayItem : public StatusItem {
 public:
  TrayItem() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    icon_ = std::make_unique<QSystemTrayIcon>();
    // The icon is the connection's context object and the item owns the icon, so the captured this
    // is not called once the icon is gone.
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated, icon_.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                       if ((reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) && action_) {
                         action_();
                       }
                     });
    icon_->show();
  }

  bool hasButton() const override { return icon_ != nullptr; }
  void setImage(const QString& name, bool isTemplate) override {
    if (icon_) icon_->setIcon(trayIcon(name, isTemplate));
  }
  void setAction(std::function<void()> action) override {
    if (icon_) action_ = std::move(action);
  }

 private:
  std::unique_ptr<QSystemTrayIcon> icon_;
  std::function<void()> action_;
};

}  // namespace

std::unique_ptr<StatusItem> TrayStatusBar::addSquareItem() { return std::make_unique<TrayItem>(); }
