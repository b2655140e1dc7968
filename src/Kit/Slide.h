// Slide: one child of a paged view replacing another by sliding sideways -
// the coming one enters from the side `sign` names (1: from the right) and
// takes the host's whole rect, the leaving one goes out the other side.
//
// Threads: main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "Kit/Animation.h"

namespace vc::kit {

// Starts the slide at once. `settled` runs at its end, after the coming
// child is in place, with both children (either may have gone meanwhile).
std::unique_ptr<Animation> slidePages(QWidget* host, QWidget* from, QWidget* to, int sign, Ms duration,
                                      Scheduler& scheduler,
                                      std::function<void(QPointer<QWidget> leaving, QPointer<QWidget> coming)> settled);

}  // namespace vc::kit
