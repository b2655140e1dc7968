// LaunchReadiness: how a started application tells its starter that its
// window is up. The starter (the loader) hands the application the writing
// end of a pipe as descriptor kDescriptor and names it in the environment
// variable kVariable; the application writes one byte once its window is
// shown. A starter that reads end-of-file instead knows the application ended
// (or gave up) before that.
//
// adopt() takes the descriptor over at start (before any child is made, so
// no child inherits it) and removes the variable; announce() writes the byte
// and closes the descriptor. Without the variable both do nothing.
//
// Threads: adopt() before any other thread runs; announce() on one thread.
#pragma once

namespace vc::LaunchReadiness {

inline constexpr const char* kVariable = "VOLCRAFT_READY_FD";
inline constexpr int kDescriptor = 3;

void adopt();
void announce();

}  // namespace vc::LaunchReadiness
