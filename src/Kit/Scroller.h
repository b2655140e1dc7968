// Scroller: the Kit's scroll bar. It paints itself in two parts, the slot
// (the track) and the knob, which subclasses may draw differently, and
// handles the mouse itself: dragging the knob scrolls, a press in the slot
// moves one page towards the pointer.
//
// The width a scroll view gives it is scrollerWidth(); a scroll view of the
// overlay style lays it over its content instead of beside it (ScrollView).
// floatValue() is the knob's position from 0 to 1.
//
// Threads: main thread only.
#pragma once

#include <QScrollBar>

namespace vc::kit {

class Scroller : public QScrollBar {
  Q_OBJECT
 public:
  explicit Scroller(Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);

  // The platform's widths: a legacy scroller takes 15 points beside the
  // content, an overlay one 11 over it.
  static constexpr double kLegacyWidth = 15;
  static constexpr double kOverlayWidth = 11;
  static constexpr double kMinimumKnobLength = 18;
  static constexpr double kKnobInset = 2;

  // The thickness the scroll view gives this scroller.
  virtual double scrollerWidth() const { return kLegacyWidth; }

  double floatValue() const;
  virtual void setFloatValue(double value);

  // The knob within `bounds` of a scroller of `orientation` (pure; empty
  // when there is nothing to scroll).
  static QRectF knobRect(const QRectF& bounds, Qt::Orientation orientation, int minimum, int maximum,
                         int pageStep, int value);
  QRectF knobRect() const;

  QSize sizeHint() const override;

 protected:
  virtual void drawKnobSlot(QPainter& painter, const QRectF& slot, bool highlight);
  virtual void drawKnob(QPainter& painter);
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int valueAt(double knobStart) const;
  double along(QPointF p) const { return orientation() == Qt::Vertical ? p.y() : p.x(); }

  double grab_ = -1;  // where the knob was taken, from its start; -1: not dragging
};

}  // namespace vc::kit
