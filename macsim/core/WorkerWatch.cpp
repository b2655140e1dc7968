#include "core/WorkerWatch.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace macsim {
namespace {

int openPidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// Polls the channel for `channelEvents` and the worker for its end, waiting
// `timeout` ms (-1: no limit); `extra` (when not -1) wakes the wait too.
struct Seen {
  short channel = 0;
  bool ended = false;
  bool extra = false;
};
Seen look(int channel, short channelEvents, int pidfd, int extra, int timeout) {
  pollfd p[3] = {{channel, channelEvents, 0}, {pidfd, POLLIN, 0}, {extra, POLLIN, 0}};
  while (::poll(p, 3, timeout) < 0 && errno == EINTR) {
  }
  return {p[0].revents, (p[1].revents & POLLIN) != 0, (p[2].revents & POLLIN) != 0};
}

constexpr short kHungUp = POLLRDHUP | POLLHUP | POLLERR | POLLNVAL;

}  // namespace

WorkerWatch::WorkerWatch(int channel, pid_t worker) : channel_(channel), pidfd_(openPidfd(worker)) {}

bool WorkerWatch::awaitRequest(std::chrono::steady_clock::time_point deadline) const {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    const Seen seen = look(channel_, POLLIN, pidfd_.get(), -1, static_cast<int>(std::min<int64_t>(left, 60000)));
    if (seen.ended) return false;
    if (seen.channel & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) return (seen.channel & POLLIN) != 0;
  }
}

bool WorkerWatch::gone() const {
  const Seen seen = look(channel_, POLLRDHUP, pidfd_.get(), -1, 0);
  return seen.ended || (seen.channel & kHungUp);
}

RequestBounds::RequestBounds(const WorkerWatch& watch, Clock::duration limit, Clock::time_point sessionEnd,
                             Clock::time_point (*now)())
    : watch_(watch), now_(now), deadline_(std::min(now() + limit, sessionEnd)) {}

bool RequestBounds::goOn() const { return now_() < deadline_ && !watch_.gone(); }

StopWhenGone::StopWhenGone(const WorkerWatch& watch) {
  // Gone already: nothing is to start at all.
  if (watch.gone()) {
    stop_->request();
    return;
  }
  thread_ = std::thread([this, channel = watch.channel(), pidfd = watch.pidfd()] {
    // Without an event descriptor the end is looked for now and then.
    const int wait = done_.fd() >= 0 ? -1 : 100;
    for (;;) {
      const Seen seen = look(channel, POLLRDHUP, pidfd, done_.fd(), wait);
      if (seen.extra || done_.requested()) return;
      if (seen.ended || (seen.channel & kHungUp)) {
        stop_->request();
        return;
      }
    }
  });
}

StopWhenGone::~StopWhenGone() {
  done_.request();
  if (thread_.joinable()) thread_.join();
}

}  // namespace macsim
