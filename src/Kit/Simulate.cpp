#include "Kit/Simulate.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWheelEvent>

namespace vc::kit::Simulate {

namespace {

std::uint64_t clockMs = 1'000'000;

std::uint64_t nextTime(std::uint64_t given) {
  if (given != 0) {
    clockMs = std::max(clockMs, given);
    return given;
  }
  clockMs += 1000;
  return clockMs;
}

QPoint at(QWidget* w, QPoint pos) { return pos.isNull() ? w->rect().center() : pos; }

void sendMouse(QWidget* w, QEvent::Type type, QPoint pos, std::uint64_t ts, Qt::MouseButton button,
               Qt::MouseButtons held) {
  QMouseEvent e(type, pos, w->mapToGlobal(QPointF(pos)), button, held, Qt::NoModifier,
                QPointingDevice::primaryPointingDevice());
  e.setTimestamp(ts);
  QApplication::sendEvent(w, &e);
}

}  // namespace

void enter(QWidget* w, QPoint pos) {
  QPoint p = at(w, pos);
  QEnterEvent e(p, p, w->mapToGlobal(QPointF(p)));
  QApplication::sendEvent(w, &e);
}

void leave(QWidget* w) {
  QEvent e(QEvent::Leave);
  QApplication::sendEvent(w, &e);
}

void move(QWidget* w, QPoint pos) { sendMouse(w, QEvent::MouseMove, pos, nextTime(0), Qt::NoButton, Qt::NoButton); }

void drag(QWidget* w, QPoint pos, Qt::MouseButton button) {
  sendMouse(w, QEvent::MouseMove, pos, nextTime(0), Qt::NoButton, button);
}

void press(QWidget* w, QPoint pos, std::uint64_t ts, Qt::MouseButton button) {
  sendMouse(w, QEvent::MouseButtonPress, at(w, pos), nextTime(ts), button, button);
}

void release(QWidget* w, QPoint pos, std::uint64_t ts, Qt::MouseButton button) {
  sendMouse(w, QEvent::MouseButtonRelease, at(w, pos), nextTime(ts), button, Qt::NoButton);
}

void click(QWidget* w, QPoint pos, Qt::MouseButton button) {
  press(w, pos, 0, button);
  release(w, pos, clockMs + 10, button);
}

void clicks(QWidget* w, int count, QPoint pos, Qt::MouseButton button) {
  std::uint64_t t = nextTime(0);
  for (int i = 0; i < count; ++i) {
    sendMouse(w, i == 1 ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, at(w, pos), t, button, button);
    sendMouse(w, QEvent::MouseButtonRelease, at(w, pos), t + 10, button, Qt::NoButton);
    t += 50;
  }
  clockMs = t;
}

void wheel(QWidget* w, QPoint angleDelta, QPoint pos, bool precise) {
  QPoint p = at(w, pos);
  QWheelEvent e(p, w->mapToGlobal(QPointF(p)), precise ? angleDelta : QPoint(), angleDelta, Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  e.setTimestamp(nextTime(0));
  QApplication::sendEvent(w, &e);
}

}  // namespace vc::kit::Simulate
