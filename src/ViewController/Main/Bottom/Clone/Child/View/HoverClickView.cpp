/*
 * Turns mouse events into a state, the state into a layer background, and a finished click into
 * the onClick callback. The event handlers store the new state first and then let
 * updateBackgroundColor pick the colour; draw adds just the dashed border. The colour and radius
 * setters ask for a repaint themselves, so they can be used while the panel is showing.
 */
#include "ViewController/Main/Bottom/Clone/Child/View/HoverClickView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "Kit/Layer.h"

HoverClickView::HoverClickView(QWidget* parent)
    : vc::kit::View(parent), dotLine_(colorWithHex(QString::fromLatin1(AppConstants::dotLineColorHex))) {
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  updateBackgroundColor(state_);
}

void HoverClickView::setNormalBackgroundColor(const QColor& color) {
  normal_ = color;
  updateBackgroundColor(state_);
}
void HoverClickView::setHoverBackgroundColor(const QColor& color) {
  hover_ = color;
  updateBackgroundColor(state_);
}
void HoverClickView::setPressBackgroundColor(const QColor& color) {
  press_ = color;
  updateBackgroundColor(state_);
}
void HoverClickView::setDotLineColor(const QColor& color) {
  dotLine_ = color;
  update();
}
void HoverClickView::setCornerRadius(double radius) {
  // Rounds the dashed border only; the filled background follows the layer's own radius.
  cornerRadius_ = radius;
  update();
}

void HoverClickView::updateBackgroundColor(HoverClickViewState state) {
  const QColor& c = state == HoverClickViewState::hover ? hover_ : state == HoverClickViewState::press ? press_ : normal_;
  layer().setBackgroundColor(c);
  update();
}

void HoverClickView::performClick() {
  if (onClick) onClick();
}

QRectF HoverClickView::borderRect() const {
  // A pen is centred on its path, so on the bare bounds half the line would be cut off. A 1 px
  // line gives an inset of 0.5: a 100 x 60 panel has its path from (0.5, 0.5) to (99.5, 59.5).
  const double inset = dotLineHeight / 2;
  return QRectF(rect()).adjusted(inset, inset, -inset, -inset);
}

void HoverClickView::draw(QPainter& painter) {
  QPen pen(dotLine_, dotLineHeight);
  // Qt measures dashes in pen widths, hence the division: a thicker line would keep dashes and
  // gaps of 4 px.
  pen.setDashPattern({dotLineLength / dotLineHeight, dotLineGap / dotLineHeight});
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(borderRect(), cornerRadius_, cornerRadius_);
}

void HoverClickView::enterEvent(QEnterEvent*) {
  state_ = HoverClickViewState::hover;
  updateBackgroundColor(state_);
}

void HoverClickView::leaveEvent(QEvent*) {
  state_ = HoverClickViewState::normal;
  updateBackgroundColor(state_);
}

void HoverClickView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  clicks_.press(*event);
  state_ = HoverClickViewState::press;
  updateBackgroundColor(state_);
}

// Qt sends the second press of a double click here instead of to mousePressEvent; passing it on
// lets the click counter see that press too.
void HoverClickView::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void HoverClickView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || clicks_.count() != 1) return;
  state_ = HoverClickViewState::normal;
  updateBackgroundColor(state_);
  // Runs last, so a state or colour the callback sets on this panel is not overwritten here.
  performClick();
}
