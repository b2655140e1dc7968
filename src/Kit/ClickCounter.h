// ClickCounter: the click count of a press, worked out from the times and
// places of the presses, as the controls need it (a double click is two
// presses with counts 1 and 2, a triple click three with 1, 2, 3). Qt's own
// double-click event stops at two and says nothing of the count of the
// release, so the controls count for themselves.
//
// A press continues the series when it comes within the double-click
// interval of the previous press, with the same button, no farther than
// the double-click distance away; otherwise it starts a new series at 1.
// A release carries the count of the press it ends.
//
// Threads: the thread of its control (main thread).
#pragma once

#include <QMouseEvent>
#include <QPointF>

#include <cstdint>

namespace vc::kit {

class ClickCounter {
 public:
  // The application's double-click interval and distance.
  ClickCounter();
  ClickCounter(int intervalMs, qreal distance) : intervalMs_(intervalMs), distance_(distance) {}

  // A press (a double-click event counts as a press) at `timestampMs`;
  // returns its click count.
  int press(std::uint64_t timestampMs, QPointF globalPos, Qt::MouseButton button);
  int press(const QMouseEvent& e) { return press(e.timestamp(), e.globalPosition(), e.button()); }
  // The count of the last press, which its release carries.
  int count() const { return count_; }

 private:
  int intervalMs_;
  qreal distance_;
  int count_ = 0;
  std::uint64_t last_ = 0;
  QPointF lastPos_;
  Qt::MouseButton lastButton_ = Qt::NoButton;
};

}  // namespace vc::kit
