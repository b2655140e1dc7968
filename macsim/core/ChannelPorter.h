// ChannelPorter: the part of root's side that reads and writes the worker's
// channel (RootSide). The raised process itself, once it started root's
// monitor and the worker, moves bytes between the worker's channel and the
// monitor's own socket, and holds nothing else a detach, another user or
// the monitor waits for: no device, no hold, no session state, and none of
// the user's standard streams (they went to the worker). Root's end of the
// worker's channel takes no descriptor where the kernel can refuse them
// (MonitorChannel::refuseDescriptors); where it cannot and one arrives
// anyway, the porter hangs up the monitor's side first and keeps the
// descriptor until it exits, so a last close that waits on the user (a
// pipe whose lock the user holds) keeps only the porter.
//
// relay() returns once the worker ended (watched through its pidfd), the
// monitor hung up and everything it sent reached the worker (or `windDown`
// passed since it hung up: a worker that reads no more keeps no root
// process past its session), the worker's side hung up, a descriptor came,
// or `deadline` passed. Each side's bytes wait in a buffer of its own:
// neither direction keeps the other waiting.
//
// Threads: one, the raised process's.
#pragma once

#include <chrono>
#include <vector>

#include "Platform/UniqueFd.h"

namespace macsim::ChannelPorter {

// `worker`: root's end of the worker's channel; `monitor`: the porter's end
// of the monitor's socket; `workerEnded`: the worker's pidfd (-1: none).
// The descriptors that came on the channel, if any, still open.
std::vector<vc::UniqueFd> relay(int worker, int monitor, int workerEnded, std::chrono::steady_clock::time_point deadline,
                                std::chrono::steady_clock::duration windDown);

}  // namespace macsim::ChannelPorter
