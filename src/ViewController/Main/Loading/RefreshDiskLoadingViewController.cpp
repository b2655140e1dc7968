/*
 * Shades its area, paints a white rounded box in the middle and lets a looping animation run
 * inside it. Painting and child placement both take their position from boxRect(), which keeps the
 * animation centred in the box at any size.
 */
#include "ViewController/Main/Loading/RefreshDiskLoadingViewController.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "Kit/AnimationView.h"

namespace {
constexpr int kBox = 120;
constexpr int kInset = 20;
}  // namespace

RefreshDiskLoadingViewController::RefreshDiskLoadingViewController(QWidget* parent)
    : vc::kit::View(parent),
      refreshLoadingAnimationView_(new vc::kit::AnimationView(QStringLiteral("refreshDiskLoadingAnimation"), this)) {
  refreshLoadingAnimationView_->setLoopMode(vc::kit::AnimationView::LoopMode::loop);
}

QRect RefreshDiskLoadingViewController::boxRect() const {
  // In a view of 800 by 600 the box starts at (340, 240); the inset of 20 leaves the animation 80
  // by 80 at (360, 260).
  return QRect((width() - kBox) / 2, (height() - kBox) / 2, kBox, kBox);
}

void RefreshDiskLoadingViewController::startAnimation() { refreshLoadingAnimationView_->play(); }
void RefreshDiskLoadingViewController::stopAnimation() { refreshLoadingAnimationView_->stop(); }
bool RefreshDiskLoadingViewController::isAnimating() const { return refreshLoadingAnimationView_->isPlaying(); }

void RefreshDiskLoadingViewController::draw(QPainter& painter) {
  painter.fillRect(rect(), QColor(colorWithHex(AppConstants::blackBgHex, 0.2)));
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  box.addRoundedRect(QRectF(boxRect()), AppConstants::radius8, AppConstants::radius8);
  painter.fillPath(box, Qt::white);
}

void RefreshDiskLoadingViewController::resizeEvent(QResizeEvent* event) {
  vc::kit::View::resizeEvent(event);
  refreshLoadingAnimationView_->setGeometry(boxRect().adjusted(kInset, kInset, -kInset, -kInset));
}

// An accepted press is not passed on to the parent widget.
void RefreshDiskLoadingViewController::mousePressEvent(QMouseEvent* event) { event->accept(); }
