#include "core/WorkerWatch.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace macsim {
namespace {

int openPidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

constexpr short kHungUp = POLLRDHUP | POLLHUP | POLLERR | POLLNVAL;

// What one look saw: the channel's events, the worker's end, the `extra`
// descriptor, and a notice.
struct Seen {
  short channel = 0;
  bool ended = false;
  bool extra = false;
  bool told = false;
  bool gone() const { return ended || told || (channel & kHungUp); }
};

// Polls the channel for `channelEvents`, the worker for its end and the
// notices, waiting `timeout` ms (-1: no limit); `extra` (when not -1) wakes
// the wait too.
Seen look(int channel, short channelEvents, int pidfd, int extra, const std::vector<int>& notices, int timeout) {
  std::vector<pollfd> p = {{channel, channelEvents, 0}, {pidfd, POLLIN, 0}, {extra, POLLIN, 0}};
  for (const int fd : notices) p.push_back({fd, POLLIN, 0});
  while (::poll(p.data(), p.size(), timeout) < 0 && errno == EINTR) {
  }
  Seen seen{p[0].revents, (p[1].revents & POLLIN) != 0, (p[2].revents & (POLLIN | POLLHUP)) != 0};
  for (size_t i = 3; i < p.size(); ++i) seen.told = seen.told || p[i].revents != 0;
  return seen;
}

// What is left until `until`, in whole milliseconds for poll (at most a minute at a time).
int64_t msLeft(std::chrono::steady_clock::time_point until) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
  return std::min<int64_t>(left, 60000);
}

}  // namespace

WorkerWatch::WorkerWatch(int channel, pid_t worker, Notices notices)
    : channel_(channel), pidfd_(openPidfd(worker)), notices_(std::move(notices)) {}

bool WorkerWatch::awaitRequest(Clock::time_point deadline) const {
  for (int64_t left; (left = msLeft(deadline)) > 0;) {
    const Seen seen = look(channel_, POLLIN, pidfd_.get(), -1, notices(), static_cast<int>(left));
    if (seen.ended || seen.told) return false;
    if (seen.channel & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) return (seen.channel & POLLIN) != 0;
  }
  return false;
}

bool WorkerWatch::await(short events, Clock::time_point until) const {
  for (int64_t left; (left = msLeft(until)) > 0;) {
    const Seen seen = look(channel_, static_cast<short>(events | POLLRDHUP), pidfd_.get(), -1, notices(), static_cast<int>(left));
    // Bytes still waiting are read even once the worker hung up: a frame it sent whole is taken.
    if (seen.ended || seen.told || (seen.channel & (POLLERR | POLLNVAL))) return false;
    if (seen.channel & events) return true;
    if (seen.channel & (POLLHUP | POLLRDHUP)) return false;
  }
  return false;
}

bool WorkerWatch::awaitReadable(int fd, Clock::time_point until) const {
  for (int64_t left; (left = msLeft(until)) > 0;) {
    const Seen seen = look(channel_, POLLRDHUP, pidfd_.get(), fd, notices(), static_cast<int>(left));
    if (seen.gone()) return false;
    if (seen.extra) return true;
  }
  return false;
}

bool WorkerWatch::gone() const { return look(channel_, POLLRDHUP, pidfd_.get(), -1, notices(), 0).gone(); }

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
  thread_ = std::thread([this, channel = watch.channel(), pidfd = watch.pidfd(), notices = watch.notices()] {
    // Without an event descriptor the end is looked for now and then.
    const int wait = done_.fd() >= 0 ? -1 : 100;
    for (;;) {
      const Seen seen = look(channel, POLLRDHUP, pidfd, done_.fd(), notices, wait);
      if (seen.extra || done_.requested()) return;
      if (seen.gone()) {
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
