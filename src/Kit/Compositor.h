// Compositor: whether the windowing system composites windows, so that a
// window's clear pixels show what lies behind it. Without one, clear pixels
// come out black, and a window that wants a shape other than a rectangle
// must cut itself with a mask.
//
// Threads: main thread only (asks the display server).
#pragma once

namespace vc::kit {

// True on Wayland, and on X11 while a compositing manager holds the screen's
// "_NET_WM_CM_S0" selection; false anywhere else (offscreen among them).
bool compositorRunning();

}  // namespace vc::kit
