#include "core/MonitorChannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "Platform/ProcessRunner.h"

namespace macsim::MonitorChannel {
namespace {

#ifndef SO_PASSRIGHTS
#define SO_PASSRIGHTS 83
#endif

bool writeAll(int fd, const char* p, size_t n, const Bound* bound) {
  while (n > 0) {
    const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL | (bound ? MSG_DONTWAIT : 0));
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EAGAIN && bound && bound->wait(POLLOUT, bound->until)) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Waits until `fd` has something to read, at most until `deadline` (none: no limit).
// Waits until `fd` takes `events`, at most until `deadline` (none: no limit).
bool ready(int fd, short events, std::optional<std::chrono::steady_clock::time_point> deadline) {
  for (;;) {
    int wait = -1;
    if (deadline) {
      const auto left = *deadline - std::chrono::steady_clock::now();
      wait = static_cast<int>(std::clamp<int64_t>(std::chrono::ceil<std::chrono::milliseconds>(left).count(), 0, 60000));
    }
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, wait);
    if (r < 0 && errno == EINTR) continue;
    if (r > 0) return (p.revents & events) != 0;
    if (r < 0 || (deadline && std::chrono::steady_clock::now() >= *deadline)) return false;
  }
}

bool readable(int fd, std::optional<std::chrono::steady_clock::time_point> deadline, const Bound* bound) {
  if (bound) return bound->wait(POLLIN, deadline ? std::min(*deadline, bound->until) : bound->until);
  return ready(fd, POLLIN, deadline);
}

// Once the frame's first byte is in, the rest must come within `frameTime`
// (0: no limit). A descriptor that arrives fails the frame.
class FrameReader {
 public:
  FrameReader(int fd, std::chrono::milliseconds frameTime, const Bound* bound)
      : fd_(fd), frameTime_(frameTime), bound_(bound) {}

  bool read(void* data, size_t n) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
      if (!readable(fd_, deadline_, bound_)) return false;
      iovec io{p, n};
      msghdr msg{};
      msg.msg_iov = &io;
      msg.msg_iovlen = 1;
      Carrier carrier{};
      msg.msg_control = carrier.space;
      msg.msg_controllen = sizeof carrier.space;
      const ssize_t r = ::recvmsg(fd_, &msg, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
      if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      bool truncated = false;
      if (!descriptorsIn(msg, &truncated).empty() || truncated || r <= 0) return false;
      if (!deadline_ && frameTime_.count() > 0) deadline_ = std::chrono::steady_clock::now() + frameTime_;
      p += r;
      n -= static_cast<size_t>(r);
    }
    return true;
  }

 private:
  int fd_;
  std::chrono::milliseconds frameTime_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  const Bound* bound_;
};

}  // namespace

std::optional<Limits> requestLimits(uint32_t kind) {
  switch (kind) {
    case kRecordPackage:
    case kAttached:
      return Limits{1, 32, 32};
    case kDevice:
      return Limits{1025, 1024, 64 * 1024};
    case kRead:
    case kZero:
      return Limits{3, 32, 96};
    case kWrite:
      return Limits{3, kIoBytes, kIoBytes + 64};
    case kData:
      return Limits{1, kIoBytes, kIoBytes};
    default:
      return std::nullopt;
  }
}

std::optional<Limits> replyLimits(uint32_t) {
  const uint64_t output = vc::ProcessSpec::kDefaultMaxOutput;
  return Limits{8, output + 1, 2 * output + 64 * 1024};
}

bool send(int channel, uint32_t kind, const std::vector<std::string>& parts, const Bound* bound) {
  std::string frame;
  const uint32_t count = static_cast<uint32_t>(parts.size());
  frame.append(reinterpret_cast<const char*>(&kind), 4).append(reinterpret_cast<const char*>(&count), 4);
  for (const auto& p : parts) {
    const uint64_t size = p.size();
    frame.append(reinterpret_cast<const char*>(&size), 8).append(p);
  }
  return writeAll(channel, frame.data(), frame.size(), bound);
}

bool receive(int channel, LimitsOf limits, uint32_t& kind, std::vector<std::string>& parts,
             std::chrono::milliseconds frameTime, const Bound* bound) {
  uint32_t count = 0;
  parts.clear();
  FrameReader in(channel, frameTime, bound);
  if (!in.read(&kind, 4) || !in.read(&count, 4)) return false;
  const std::optional<Limits> allowed = limits(kind);
  if (!allowed || count > allowed->parts) return false;
  uint64_t total = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t size = 0;
    if (!in.read(&size, 8) || size > allowed->partBytes || (total += size) > allowed->totalBytes) return false;
    std::string p(static_cast<size_t>(size), '\0');
    if (!in.read(p.data(), p.size())) return false;
    parts.push_back(std::move(p));
  }
  return true;
}

}  // namespace macsim::MonitorChannel

namespace macsim::MonitorChannel {

std::vector<vc::UniqueFd> descriptorsIn(msghdr& msg, bool* truncated) {
  std::vector<vc::UniqueFd> came;
  *truncated = (msg.msg_flags & MSG_CTRUNC) != 0;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS || c->cmsg_len < CMSG_LEN(0)) continue;
    for (size_t i = 0; i < (c->cmsg_len - CMSG_LEN(0)) / sizeof(int); ++i) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      came.emplace_back(fd);
    }
  }
  return came;
}

Bound within(int fd, std::chrono::steady_clock::time_point until) {
  return {until, [fd](short events, std::chrono::steady_clock::time_point by) { return ready(fd, events, by); }};
}

bool refuseDescriptors(int end) {
  const int off = 0;
  return ::setsockopt(end, SOL_SOCKET, SO_PASSRIGHTS, &off, sizeof off) == 0;
}

}  // namespace macsim::MonitorChannel
