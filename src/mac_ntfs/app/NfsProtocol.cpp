/*
 * Moves whole messages over a connected stream socket within one time limit per call, and hands
 * out port numbers from a process-wide counter. writeAll, readExact and read_data share one
 * pattern: waitFor polls for the time that is left, a non-blocking send or recv moves what it can,
 * and the loop repeats until the size is reached. The deadline is fixed on entry, so a peer that
 * trickles bytes cannot stretch a call.
 */
#include "mac_ntfs/app/NfsProtocol.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace nfsproto {
namespace {

std::mutex g_port_mutex;
int g_port = 4711;  // guarded by g_port_mutex

using Clock = std::chrono::steady_clock;

// Waits for `events` on fd until `deadline`; false on time-out or error.
bool waitFor(int fd, short events, Clock::time_point deadline) {
  // The time left is computed anew each round, so a signal (EINTR) does not restart the full
  // limit. A limit of zero fails without polling.
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, int(left));
    // A hang-up or socket error also makes poll return above zero; the send or recv that follows
    // reports it.
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return false;
  }
}

}  // namespace

bool copyField(char* field, size_t width, const std::string& text) {
  std::memset(field, 0, width);
  // The terminator needs a byte of its own: a 1024-byte field takes at most 1023 bytes of text.
  if (text.size() >= width) return false;
  std::memcpy(field, text.data(), text.size());
  return true;
}

std::string fieldText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

bool is_port_in_use(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) {
    std::printf("Error opening socket\n");
    return false;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(uint16_t(port));
  bool inUse = false;
  // The test is a bind on loopback, and only EADDRINUSE counts as in use. The answer holds for
  // this moment, since the socket is closed again.
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno == EADDRINUSE) inUse = true;
    else std::printf("Error on binding: %s", std::strerror(errno));
  }
  ::close(s);
  return inUse;
}

int get_available_port() {
  std::lock_guard lock(g_port_mutex);
  while (g_port < 65535) {
    // The counter moves on before the port is tested, so a busy port is skipped for good. The last
    // candidate is 65534.
    int candidate = g_port++;
    if (!is_port_in_use(candidate)) return candidate;
  }
  std::printf("No valid port\n");
  return -1;
}

void reset_port_counter_for_tests(int first) {
  std::lock_guard lock(g_port_mutex);
  g_port = first;
}

bool writeAll(int fd, const void* data, size_t size, std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    if (!waitFor(fd, POLLOUT, deadline)) return false;
    ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

bool readExact(int fd, void* data, size_t size, std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  auto* p = static_cast<uint8_t*>(data);
  while (size > 0) {
    if (!waitFor(fd, POLLIN, deadline)) return false;
    ssize_t n = ::recv(fd, p, size, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

std::optional<std::vector<uint8_t>> read_data(int fd, std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  std::vector<uint8_t> msg;
  uint8_t piece[1024];
  // For a 1036-byte reply the reads ask for 8, then 1024, then the last 4 bytes.
  size_t want = 8;  // type and length first
  while (msg.size() < want) {
    if (!waitFor(fd, POLLIN, deadline)) return std::nullopt;
    // Never past the message: a reply sent right after it is the next read's.
    ssize_t n = ::recv(fd, piece, std::min(sizeof piece, want - msg.size()), MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return std::nullopt;
    msg.insert(msg.end(), piece, piece + n);
    if (msg.size() >= 8 && want == 8) {
      int32_t length;
      std::memcpy(&length, msg.data() + 4, 4);
      // handle_message copies a whole MessageReply out of the result, so a shorter declared length
      // is refused here. It also means `want` leaves 8 for good once the header is in.
      if (length < int32_t(sizeof(MessageReply)) || length > kMaxReplySize) return std::nullopt;
      want = size_t(length);
    }
  }
  return msg;
}

MessageReply makeReply(int32_t type, const std::string& partition, int32_t code) {
  MessageReply r{};
  r.type = type;
  r.length = int32_t(sizeof r);
  copyField(r.partition, sizeof r.partition, partition);
  r.code = code;
  return r;
}

}  // namespace nfsproto
