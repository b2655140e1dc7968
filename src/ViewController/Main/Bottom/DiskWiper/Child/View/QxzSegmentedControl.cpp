/*
 * Draws a row of equal segments and turns clicks into a selection. The labels give the number of
 * segments, and selected_ is kept within them, or at 0 when there are none. Only a click that
 * changes the selection emits segmentChanged; setLabels and setSelectedSegment change it silently.
 */
#include "ViewController/Main/Bottom/DiskWiper/Child/View/QxzSegmentedControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"

QxzSegmentedControl::QxzSegmentedControl(QWidget* parent) : vc::kit::View(parent) {
  setFont(sfProFont(13));
  setCursor(Qt::PointingHandCursor);
}

void QxzSegmentedControl::setLabels(const QStringList& labels) {
  labels_ = labels;
  // With segment 3 selected, a new list of two labels moves the selection to 1; an empty list
  // moves it to 0.
  selected_ = std::clamp(selected_, 0, std::max(0, int(labels_.size()) - 1));
  updateGeometry();
  update();
}

void QxzSegmentedControl::setSelectedSegment(int segment) {
  // An index out of range leaves the selection alone, so the labels must be set before a segment
  // is selected.
  if (segment < 0 || segment >= labels_.size()) return;
  selected_ = segment;
  update();
}

QSize QxzSegmentedControl::sizeHint() const {
  int widest = 0;
  for (const QString& l : labels_) widest = std::max(widest, fontMetrics().horizontalAdvance(l));
  // Each segment gets the widest label's room: three labels, the widest 60, need 3 * (60 + 32) =
  // 276.
  return {int(labels_.size()) * (widest + 2 * kPadding), kHeight};
}

int QxzSegmentedControl::segmentAt(int x) const {
  if (labels_.isEmpty() || x < 0 || x >= width()) return -1;
  // At a width of 300 with three segments, x = 99 gives 0, x = 100 gives 1 and x = 299 gives 2.
  return std::min(int(labels_.size()) - 1, x * int(labels_.size()) / std::max(1, width()));
}

void QxzSegmentedControl::draw(QPainter& painter) {
  if (labels_.isEmpty()) return;
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath clip;
  clip.addRoundedRect(frame, kRadius, kRadius);
  const double w = frame.width() / labels_.size();
  painter.save();
  // The clip rounds the outer corners of the fills. It is lifted before the outline is drawn, as
  // it would cut off the pen's outer half.
  painter.setClipPath(clip);
  painter.fillRect(frame, Qt::white);
  painter.fillRect(QRectF(frame.left() + selected_ * w, frame.top(), w, frame.height()),
                   CloneLook::hex(AppConstants::normalBlueBgHex));
  painter.restore();
  painter.setPen(QPen(CloneLook::hex("#D6D6D6"), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(clip);
  for (int i = 0; i < labels_.size(); ++i) {
    const QRectF cell(frame.left() + i * w, frame.top(), w, frame.height());
    // A divider is left out on both sides of the selected segment: with four segments and 1
    // selected, only the one before 3 is drawn. It relies on the grey pen set again at the end of
    // each turn.
    if (i > 0 && i != selected_ && i - 1 != selected_) painter.drawLine(cell.topLeft(), cell.bottomLeft());
    painter.setPen(i == selected_ ? QColor(Qt::white) : CloneLook::hex(AppConstants::blackColorHex));
    painter.drawText(cell, Qt::AlignCenter, labels_[i]);
    painter.setPen(QPen(CloneLook::hex("#D6D6D6"), 1));
  }
}

void QxzSegmentedControl::mousePressEvent(QMouseEvent* event) {
  const int segment = segmentAt(int(event->position().x()));
  if (segment < 0 || segment == selected_) return;
  // Stored before the signal, so a slot that asks selectedSegment gets the new value.
  selected_ = segment;
  update();
  emit segmentChanged(segment);
}
