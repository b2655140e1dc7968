/*
 * Carries frames over a socket between two processes: a kind, a count of parts, then each part
 * behind its length. Senders build the frame's head in memory and push it out whole; receive()
 * reads it back field by field, holding each length against the kind's limits before it allocates.
 * Reads go through receiveNow(), so a descriptor sent along is noticed and closed and its frame
 * refused. A failed send or receive may leave the stream in the middle of a frame, so the channel
 * cannot be used for another one afterwards.
 */
#include "core/MonitorChannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string_view>

#include "Platform/ProcessRunner.h"

namespace macsim::MonitorChannel {
namespace {

#ifndef SO_PASSRIGHTS
// Lets the code build with system headers that lack the name. A kernel without the option rejects
// it, and refuseDescriptors() returns false.
#define SO_PASSRIGHTS 83
#endif

// `head` then `tail`, whole.
bool writeAll(int fd, std::string_view head, std::string_view tail, const Bound* bound) {
  while (!head.empty() || !tail.empty()) {
    iovec io[2] = {{const_cast<char*>(head.data()), head.size()}, {const_cast<char*>(tail.data()), tail.size()}};
    msghdr msg{};
    // Once the head is gone, only the tail is passed.
    msg.msg_iov = head.empty() ? io + 1 : io;
    msg.msg_iovlen = head.empty() ? 1 : 2;
    // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE. With a bound the send
    // must not block, or its time limit could not be kept.
    const ssize_t w = ::sendmsg(fd, &msg, MSG_NOSIGNAL | (bound ? MSG_DONTWAIT : 0));
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EAGAIN && bound && bound->wait(POLLOUT, bound->until)) continue;
    if (w <= 0) return false;
    // A send may take only some of the bytes. With a head of 24 and a tail of 100, 60 taken means
    // the whole head and 36 of the tail.
    const size_t fromHead = std::min(head.size(), static_cast<size_t>(w));
    head.remove_prefix(fromHead);
    tail.remove_prefix(static_cast<size_t>(w) - fromHead);
  }
  return true;
}

// A frame's bytes up to its last part's bytes: its kind, its count of
// parts, each of `parts` with its length, and the length of `last`.
std::string frameHead(uint32_t kind, const std::vector<std::string>& parts, std::optional<size_t> last) {
  // Numbers go out in the machine's own byte order, as receive() reads them. One part "7" makes a
  // frame of 17 bytes: 4 for the kind, 4 for the count, 8 for the length and 1 for the part.
  std::string head;
  const uint32_t count = static_cast<uint32_t>(parts.size() + (last ? 1 : 0));
  head.append(reinterpret_cast<const char*>(&kind), 4).append(reinterpret_cast<const char*>(&count), 4);
  for (const auto& p : parts) {
    const uint64_t size = p.size();
    head.append(reinterpret_cast<const char*>(&size), 8).append(p);
  }
  if (last) {
    const uint64_t size = *last;
    head.append(reinterpret_cast<const char*>(&size), 8);
  }
  return head;
}

// Waits until `fd` has something to read, at most until `deadline` (none: no limit).
// Waits until `fd` takes `events`, at most until `deadline` (none: no limit).
bool ready(int fd, short events, std::optional<std::chrono::steady_clock::time_point> deadline) {
  for (;;) {
    int wait = -1;
    if (deadline) {
      const auto left = *deadline - std::chrono::steady_clock::now();
      // Rounded up, so that a last fraction of a millisecond is slept through rather than spun on.
      // A deadline already past still polls once with 0, and a longer wait goes in steps of at
      // most a minute.
      wait = static_cast<int>(std::clamp<int64_t>(std::chrono::ceil<std::chrono::milliseconds>(left).count(), 0, 60000));
    }
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, wait);
    if (r < 0 && errno == EINTR) continue;
    // A hang-up or error alone, without the event asked for, counts as not ready.
    if (r > 0) return (p.revents & events) != 0;
    if (r < 0 || (deadline && std::chrono::steady_clock::now() >= *deadline)) return false;
  }
}

bool readable(int fd, std::optional<std::chrono::steady_clock::time_point> deadline, const Bound* bound) {
  // With a bound, the earlier of the frame's deadline and the bound's applies.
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
      std::vector<vc::UniqueFd> came;  // closed: the frame is refused
      bool carried = false;
      const ssize_t r = receiveNow(fd_, p, n, came, carried);
      // Nothing was taken, so it waits again under the same deadline.
      if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // An end of the stream fails the frame as well, even between two fields.
      if (carried || r <= 0) return false;
      // Set once and kept across calls, so the time covers the whole frame rather than each field.
      // Waiting for a first byte is limited only by the bound, if there is one.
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

// The most parts, the most bytes in one part, and the most bytes in all parts together. A kind not
// listed gets no limits, which makes receive() refuse its frame.
std::optional<Limits> requestLimits(uint32_t kind) {
  switch (kind) {
    case kRecordPackage:
    case kAttached:
    case kFlush:
      return Limits{1, 32, 32};
    case kDevice:
      return Limits{1025, 1024, 64 * 1024};
    case kRead:
    case kReadDisk:
    case kZero:
    case kClaim:
      return Limits{3, 32, 96};
    case kWrite:
      // The 64 bytes beyond the data leave room for the two short parts that come before it.
      return Limits{3, kIoBytes, kIoBytes + 64};
    case kData:
      return Limits{1, kIoBytes, kIoBytes};
    default:
      return std::nullopt;
  }
}

std::optional<Limits> replyLimits(uint32_t) {
  const uint64_t output = vc::ProcessSpec::kDefaultMaxOutput;
  // The total leaves room for two full outputs in one reply, a tool's standard output and its
  // error output.
  return Limits{8, output + 1, 2 * output + 64 * 1024};
}

bool send(int channel, uint32_t kind, const std::vector<std::string>& parts, const Bound* bound) {
  return writeAll(channel, frameHead(kind, parts, std::nullopt), {}, bound);
}

bool sendWithBytes(int channel, uint32_t kind, const std::vector<std::string>& parts, std::string_view bytes) {
  return writeAll(channel, frameHead(kind, parts, bytes.size()), bytes, nullptr);
}

bool receive(int channel, LimitsOf limits, uint32_t& kind, std::vector<std::string>& parts,
             std::chrono::milliseconds frameTime, const Bound* bound) {
  uint32_t count = 0;
  parts.clear();
  FrameReader in(channel, frameTime, bound);
  if (!in.read(&kind, 4) || !in.read(&count, 4)) return false;
  const std::optional<Limits> allowed = limits(kind);
  // Checked before any part is read, so an unknown kind or too high a count costs no memory.
  if (!allowed || count > allowed->parts) return false;
  uint64_t total = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t size = 0;
    // The part's own limit is tested before its size is added, so a huge length can neither wrap
    // the total nor reach the allocation below.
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
    // The length test keeps the unsigned subtraction below from wrapping around.
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS || c->cmsg_len < CMSG_LEN(0)) continue;
    for (size_t i = 0; i < (c->cmsg_len - CMSG_LEN(0)) / sizeof(int); ++i) {
      int fd = -1;
      // Copied out because the control data need not be aligned for an int. Each descriptor gets
      // an owner at once, so none leaks when the frame is refused.
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      came.emplace_back(fd);
    }
  }
  return came;
}

Bound within(int fd, std::chrono::steady_clock::time_point until) {
  return {until, [fd](short events, std::chrono::steady_clock::time_point by) { return ready(fd, events, by); }};
}

ssize_t receiveNow(int fd, char* into, size_t room, std::vector<vc::UniqueFd>& came, bool& carried) {
  iovec io{into, room};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  Carrier carrier{};
  msg.msg_control = carrier.space;
  msg.msg_controllen = sizeof carrier.space;
  const ssize_t n = ::recvmsg(fd, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  // On an error, errno is left for the caller, and `came` and `carried` stay as they were.
  if (n < 0) return n;
  bool truncated = false;
  std::vector<vc::UniqueFd> these = descriptorsIn(msg, &truncated);
  // Only ever raised, never cleared, so a caller may keep one flag over several reads.
  carried = carried || truncated || !these.empty();
  for (vc::UniqueFd& d : these) came.push_back(std::move(d));
  return n;
}

bool refuseDescriptors(int end) {
  const int off = 0;
  return ::setsockopt(end, SOL_SOCKET, SO_PASSRIGHTS, &off, sizeof off) == 0;
}

}  // namespace macsim::MonitorChannel
