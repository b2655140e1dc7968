#include "core/MonitorChannel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Platform/ProcessRunner.h"

namespace macsim::MonitorChannel {
namespace {

// The bytes of a descriptor's message, and the descriptor itself.
struct Carrier {
  alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))];
};

bool writeAll(int fd, const char* p, size_t n, int passed) {
  while (n > 0) {
    iovec io{const_cast<char*>(p), n};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    Carrier carrier{};
    if (passed >= 0) {
      msg.msg_control = carrier.space;
      msg.msg_controllen = sizeof carrier.space;
      cmsghdr* c = CMSG_FIRSTHDR(&msg);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int));
      std::memcpy(CMSG_DATA(c), &passed, sizeof(int));
    }
    const ssize_t w = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    passed = -1;  // it rode with the first bytes
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Any descriptor that arrives is taken into `passed` once; a second one, or
// one nobody asked for, fails the frame (and is closed).
bool readAll(int fd, void* data, size_t n, vc::UniqueFd* passed) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    iovec io{p, n};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    Carrier carrier{};
    msg.msg_control = carrier.space;
    msg.msg_controllen = sizeof carrier.space;
    const ssize_t r = ::recvmsg(fd, &msg, MSG_CMSG_CLOEXEC);
    if (r < 0 && errno == EINTR) continue;
    bool sound = r > 0 && !(msg.msg_flags & MSG_CTRUNC);
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
      int got = -1;
      std::memcpy(&got, CMSG_DATA(c), sizeof(int));
      vc::UniqueFd arrived(got);
      if (!passed || passed->valid() || c->cmsg_len != CMSG_LEN(sizeof(int))) sound = false;
      else *passed = std::move(arrived);
    }
    if (!sound) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

}  // namespace

std::optional<Limits> requestLimits(uint32_t kind) {
  switch (kind) {
    case kRecordPackage:
      return Limits{0, 0, 0};
    case kForget:
      return Limits{1, 32, 32};
    case kDevice:
      return Limits{1024, 1024, 64 * 1024};
    default:
      return std::nullopt;
  }
}

std::optional<Limits> replyLimits(uint32_t) {
  const uint64_t output = vc::ProcessSpec::kDefaultMaxOutput;
  return Limits{8, output + 1, 2 * output + 64 * 1024};
}

bool send(int channel, uint32_t kind, const std::vector<std::string>& parts, int passed) {
  std::string frame;
  const uint32_t count = static_cast<uint32_t>(parts.size());
  frame.append(reinterpret_cast<const char*>(&kind), 4).append(reinterpret_cast<const char*>(&count), 4);
  for (const auto& p : parts) {
    const uint64_t size = p.size();
    frame.append(reinterpret_cast<const char*>(&size), 8).append(p);
  }
  return writeAll(channel, frame.data(), frame.size(), passed);
}

bool receive(int channel, LimitsOf limits, uint32_t& kind, std::vector<std::string>& parts, vc::UniqueFd* passed) {
  uint32_t count = 0;
  parts.clear();
  if (!readAll(channel, &kind, 4, passed) || !readAll(channel, &count, 4, passed)) return false;
  const std::optional<Limits> allowed = limits(kind);
  if (!allowed || count > allowed->parts) return false;
  uint64_t total = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t size = 0;
    if (!readAll(channel, &size, 8, passed) || size > allowed->partBytes || (total += size) > allowed->totalBytes) {
      return false;
    }
    std::string p(static_cast<size_t>(size), '\0');
    if (!readAll(channel, p.data(), p.size(), passed)) return false;
    parts.push_back(std::move(p));
  }
  return true;
}

}  // namespace macsim::MonitorChannel
