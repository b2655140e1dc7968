/*
 * Counts presses in a series by comparing each one with the press before it, so a long series may
 * drift in place and time as long as each step stays within the limits.
 */
#include "Kit/ClickCounter.h"

#include <QGuiApplication>
#include <QLineF>
#include <QStyleHints>

namespace vc::kit {

ClickCounter::ClickCounter()
    : intervalMs_(QGuiApplication::styleHints()->mouseDoubleClickInterval()),
      distance_(QGuiApplication::styleHints()->mouseDoubleClickDistance()) {}

int ClickCounter::press(std::uint64_t timestampMs, QPointF globalPos, Qt::MouseButton button) {
  // The timestamps are unsigned, so the order test must come before the subtraction, which would
  // wrap for an earlier time. With an interval of 400, presses at 1000, 1300 and 1800 in one place
  // count 1, 2, 1.
  bool continues = count_ > 0 && button == lastButton_ && timestampMs >= last_ &&
                   timestampMs - last_ <= std::uint64_t(intervalMs_) &&
                   QLineF(globalPos, lastPos_).length() <= distance_;
  count_ = continues ? count_ + 1 : 1;
  last_ = timestampMs;
  lastPos_ = globalPos;
  lastButton_ = button;
  return count_;
}

}  // namespace vc::kit
