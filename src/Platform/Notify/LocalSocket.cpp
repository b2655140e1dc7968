/*
 * Opens, connects, reads and writes Unix stream sockets whose calls do not block. sendAll() and
 * readExactly() try the transfer first and turn to waitFor() only when the kernel reports that it
 * would block, then try again. Each new descriptor goes straight into a UniqueFd, so an early
 * return closes it.
 */
#include "Platform/Notify/LocalSocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vc::LocalSocket {

namespace {

bool fillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // The path must leave room for its closing zero: with the 108 bytes Linux gives sun_path, 107
  // characters fit and 108 do not.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

UniqueFd newSocket() { return UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)); }

// Waits for `events` on `fd` (and for input on `wakeFd` when >= 0); false on
// the deadline, the wake, or an error.
bool waitFor(int fd, short events, Clock::time_point deadline, int wakeFd) {
  for (;;) {
    // Rounds up, so 0.4 ms left becomes a wait of 1 ms instead of counting as a deadline already
    // passed.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    // One poll lasts a minute at most, which keeps the count within an int; 90 s left takes a
    // second round.
    const int n = ::poll(fds, wakeFd >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left.count(), 60'000)));
    if (n < 0 && errno != EINTR) return false;
    if (n <= 0) continue;
    // The wake is looked at first, so a stop wins even when data is ready too.
    if (wakeFd >= 0 && fds[1].revents) return false;
    if (fds[0].revents) return true;  // ready, or an error the next call reports
  }
}

}  // namespace

bool addressFits(const std::string& path) {
  sockaddr_un address;
  return fillAddress(path, address);
}

UniqueFd listenAt(const std::string& path) {
  sockaddr_un address;
  if (!fillAddress(path, address)) return {};
  UniqueFd fd = newSocket();
  if (!fd) return {};
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
  if (::listen(fd.get(), 64) != 0) return {};
  return fd;
}

Outcome connectTo(const std::string& path, UniqueFd& out) {
  sockaddr_un address;
  if (!fillAddress(path, address)) return Outcome::failed;
  UniqueFd fd = newSocket();
  if (!fd) return Outcome::failed;
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // A full backlog gives EAGAIN, so refused means no listener at all.
    return errno == ECONNREFUSED ? Outcome::refused : Outcome::failed;
  }
  out = std::move(fd);
  return Outcome::connected;
}

UniqueFd acceptFrom(int listenFd) {
  // On Linux an accepted socket does not inherit the listener's non-blocking flag, so both flags
  // are given again.
  return UniqueFd(::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
}

bool peerIsSameUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  // The kernel fills in these credentials, so they do not depend on what the peer sends.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) return false;
  return peer.uid == ::geteuid();
}

bool sendAll(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    // Without MSG_NOSIGNAL, a peer that has closed would raise SIGPIPE, which by default ends the
    // process. A send may also take only part: of 10 bytes, 4 may go now and 6 in the next round.
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitFor(fd, POLLOUT, deadline, -1)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// The deadline is a fixed point in time, so pieces that trickle in do not extend it. On false,
// `out` may already hold part of the data; a size of 0 succeeds without touching the socket.
bool readExactly(int fd, char* out, std::size_t size, Clock::time_point deadline, int wakeFd) {
  while (size > 0) {
    const ssize_t n = ::recv(fd, out, size, 0);
    if (n > 0) {
      out += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitFor(fd, POLLIN, deadline, wakeFd)) return false;
    } else {
      return false;  // end of stream or an error
    }
  }
  return true;
}

}  // namespace vc::LocalSocket
