// WorkerWatch: whether the worker root's monitor serves is still there.
// The worker is the user's process: it may end, be killed or close its end
// of the channel in the middle of a request, and root then stops what it
// does for it. Gone means: the worker process ended (seen through a
// pidfd, so a child of its that kept the channel open does not keep root
// busy), or its end of the channel was shut down or closed.
//
// RequestBounds: how long one request may take. Its deadline is counted
// from its start, and comes no later than the session's; goOn() says no
// once the deadline passed or the worker is gone. Long work asks it between
// chunks.
//
// StopWhenGone: while it lives, a thread that requests `signal()` (for a
// tool run: ProcessSpec::stop) as soon as the worker is gone.
//
// Threads: WorkerWatch and RequestBounds are asked from the monitor's one
// thread; StopWhenGone's own thread only polls and requests its signal.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <thread>

#include "Platform/StopSignal.h"
#include "Platform/UniqueFd.h"

namespace macsim {

class WorkerWatch {
 public:
  // `channel` (not owned) is the monitor's end; `worker` the worker's pid.
  WorkerWatch(int channel, pid_t worker);
  // Waits until a request's first byte is in (true), or the worker is gone
  // or `deadline` passed (false).
  bool awaitRequest(std::chrono::steady_clock::time_point deadline) const;
  bool gone() const;
  int channel() const { return channel_; }
  int pidfd() const { return pidfd_.get(); }

 private:
  int channel_;
  vc::UniqueFd pidfd_;  // -1 when the kernel gives none: the channel alone tells
};

class RequestBounds {
 public:
  using Clock = std::chrono::steady_clock;
  RequestBounds(const WorkerWatch& watch, Clock::duration limit, Clock::time_point sessionEnd,
                Clock::time_point (*now)() = &Clock::now);
  bool goOn() const;

 private:
  const WorkerWatch& watch_;
  Clock::time_point (*now_)();
  Clock::time_point deadline_;
};

class StopWhenGone {
 public:
  explicit StopWhenGone(const WorkerWatch& watch);
  ~StopWhenGone();
  StopWhenGone(const StopWhenGone&) = delete;
  StopWhenGone& operator=(const StopWhenGone&) = delete;
  std::shared_ptr<const vc::StopSignal> signal() const { return stop_; }

 private:
  std::shared_ptr<vc::StopSignal> stop_ = std::make_shared<vc::StopSignal>();
  vc::StopSignal done_;
  std::thread thread_;
};

}  // namespace macsim
