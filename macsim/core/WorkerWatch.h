// WorkerWatch: whether root's monitor may go on serving its worker. The
// worker is the user's process: it may end, be killed or close its end of
// the channel in the middle of a request, and root then stops what it does
// for it. Gone means: the worker process ended (seen through a pidfd, so a
// child of its that kept the channel open does not keep root busy), its end
// of the channel was shut down or closed, or a detach told the session to
// let one of its devices go (the notices, DeviceHolds).
//
// RequestBounds: how long one request may take. Its deadline is counted
// from its start, and comes no later than the session's; goOn() says no
// once the deadline passed or the worker is gone. Long work asks it between
// chunks.
//
// StopWhenGone: while it lives, a thread that requests `signal()` (for a
// tool run: ProcessSpec::stop) as soon as the worker is gone, or when told.
//
// Threads: WorkerWatch and RequestBounds are asked from the monitor's one
// thread; StopWhenGone's own thread only polls and requests its signal.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "Platform/StopSignal.h"
#include "Platform/UniqueFd.h"

namespace macsim {

class WorkerWatch {
 public:
  using Clock = std::chrono::steady_clock;
  // The descriptors that turn readable once the session must end; asked
  // afresh at each look, so a notice let go of is looked at no more.
  using Notices = std::function<std::vector<int>()>;

  // `channel` (not owned) is the monitor's end; `worker` the worker's pid.
  WorkerWatch(int channel, pid_t worker, Notices notices = {});
  // Waits until a request's first byte is in (true), or the worker is gone
  // or `deadline` passed (false).
  bool awaitRequest(Clock::time_point deadline) const;
  // Waits until the channel takes `events` (POLLIN: bytes to read, POLLOUT:
  // room to write) (true), or the worker is gone or `until` passed (false).
  bool await(short events, Clock::time_point until) const;
  // The same for `fd` (not the channel) to have bytes or reach its end.
  bool awaitReadable(int fd, Clock::time_point until) const;
  bool gone() const;
  int channel() const { return channel_; }
  int pidfd() const { return pidfd_.get(); }
  std::vector<int> notices() const { return notices_ ? notices_() : std::vector<int>(); }

 private:
  int channel_;
  vc::UniqueFd pidfd_;  // -1 when the kernel gives none: the channel alone tells
  Notices notices_;
};

class RequestBounds {
 public:
  using Clock = std::chrono::steady_clock;
  RequestBounds(const WorkerWatch& watch, Clock::duration limit, Clock::time_point sessionEnd,
                Clock::time_point (*now)() = &Clock::now);
  bool goOn() const;
  Clock::time_point deadline() const { return deadline_; }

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
  // Requests the signal now, the worker there or not (the request failed).
  void stopNow() { stop_->request(); }

 private:
  std::shared_ptr<vc::StopSignal> stop_ = std::make_shared<vc::StopSignal>();
  vc::StopSignal done_;
  std::thread thread_;
};

}  // namespace macsim
