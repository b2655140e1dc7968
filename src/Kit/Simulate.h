// Simulate: mouse input delivered to a widget as a person's hand would give
// it, with the event times set, for the tests and for the gallery's states
// (hovered, pressed). QTest spaces its clicks so that they never form a
// double click and has no enter or leave; these helpers do both.
//
// Threads: main thread only.
#pragma once

#include <QPoint>
#include <QWidget>

#include <cstdint>

namespace vc::kit::Simulate {

// The pointer enters or leaves `w` (at its centre when `pos` is null).
void enter(QWidget* w, QPoint pos = {});
void leave(QWidget* w);
// Moves the pointer over `w` with no button held.
void move(QWidget* w, QPoint pos);
// Moves the pointer with `button` held (after a press on `w`).
void drag(QWidget* w, QPoint pos, Qt::MouseButton button = Qt::LeftButton);

// A press or release of `button` at `pos` (local to `w`, which gets the
// event even when `pos` lies outside it, as the widget that took a press
// gets its release). `timestampMs` 0 takes the next time of a private clock
// that leaves a second between two calls.
void press(QWidget* w, QPoint pos = {}, std::uint64_t timestampMs = 0, Qt::MouseButton button = Qt::LeftButton);
void release(QWidget* w, QPoint pos = {}, std::uint64_t timestampMs = 0, Qt::MouseButton button = Qt::LeftButton);
// A press and release.
void click(QWidget* w, QPoint pos = {}, Qt::MouseButton button = Qt::LeftButton);
// `count` clicks 50 ms apart: a double click for 2, a triple for 3. The
// second press comes as Qt's double-click event, as the platform sends it.
void clicks(QWidget* w, int count, QPoint pos = {}, Qt::MouseButton button = Qt::LeftButton);
// A wheel turn over `w` in degrees of the wheel (120 eighths = one notch).
void wheel(QWidget* w, QPoint angleDelta, QPoint pos = {}, bool precise = false);

}  // namespace vc::kit::Simulate
