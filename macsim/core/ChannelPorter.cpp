#include "core/ChannelPorter.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/MonitorChannel.h"

namespace macsim::ChannelPorter {
namespace {

constexpr size_t kRoom = size_t{256} << 10;

// Bytes on their way from one socket to the other.
struct Way {
  int from, to;
  std::string bytes = std::string(kRoom, '\0');
  size_t start = 0, length = 0;
  bool ended = false;     // `from` gave its last byte
  bool passedOn = false;  // `to` was told so
  bool broken = false;    // `to` takes no more

  bool wantsIn() const { return !ended && !broken && start + length < bytes.size(); }
  bool wantsOut() const { return length > 0 && !broken; }
  bool done() const { return (ended && length == 0) || broken; }

  void out() {
    const ssize_t n = ::send(to, bytes.data() + start, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      start += static_cast<size_t>(n);
      length -= static_cast<size_t>(n);
      if (length == 0) start = 0;
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      broken = true;
    }
  }
  void endIfDrained() {
    if (ended && length == 0 && !passedOn) {
      ::shutdown(to, SHUT_WR);
      passedOn = true;
    }
  }
};

// Reads what `way.from` (the worker's channel) has; false once a
// descriptor came with it (kept in `came`).
bool inFromWorker(Way& way, std::vector<vc::UniqueFd>& came) {
  bool carried = false;
  const ssize_t n = MonitorChannel::receiveNow(way.from, way.bytes.data() + way.start + way.length,
                                               way.bytes.size() - way.start - way.length, came, carried);
  if (carried) return false;
  if (n > 0) way.length += static_cast<size_t>(n);
  else if (n == 0 || (errno != EAGAIN && errno != EINTR)) way.ended = true;
  return true;
}

void inFromMonitor(Way& way) {
  const ssize_t n = ::recv(way.from, way.bytes.data() + way.start + way.length,
                           way.bytes.size() - way.start - way.length, MSG_DONTWAIT);
  if (n > 0) way.length += static_cast<size_t>(n);
  else if (n == 0 || (errno != EAGAIN && errno != EINTR)) way.ended = true;
}

int msUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  return static_cast<int>(std::clamp<int64_t>(left, 0, 60000));
}

}  // namespace

std::vector<vc::UniqueFd> relay(int worker, int monitor, int workerEnded, std::chrono::steady_clock::time_point deadline,
                                std::chrono::steady_clock::duration windDown) {
  std::vector<vc::UniqueFd> came;
  Way up{worker, monitor}, down{monitor, worker};
  // Until the monitor is gone and all it said reached the worker (or the
  // worker takes nothing more, or has had its while to).
  bool windingDown = false;
  while (!down.done() && msUntil(deadline) > 0) {
    if (down.ended && !windingDown) {
      windingDown = true;
      deadline = std::min(deadline, std::chrono::steady_clock::now() + windDown);
    }
    pollfd p[3] = {{worker, 0, 0}, {monitor, 0, 0}, {workerEnded, POLLIN, 0}};
    if (up.wantsIn()) p[0].events |= POLLIN;
    if (down.wantsOut()) p[0].events |= POLLOUT;
    if (down.wantsIn()) p[1].events |= POLLIN;
    if (up.wantsOut()) p[1].events |= POLLOUT;
    // A hung-up socket is reported whatever is asked: look only at one that has something to do.
    for (int side = 0; side < 2; ++side) {
      if (p[side].events == 0) p[side].fd = -1;
    }
    if (::poll(p, workerEnded >= 0 ? 3 : 2, std::min(msUntil(deadline), 1000)) < 0 && errno != EINTR) break;
    if (p[2].revents) break;  // the worker ended: nobody is left to serve
    if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) && up.wantsIn() && !inFromWorker(up, came)) {
      ::shutdown(monitor, SHUT_RDWR);
      break;
    }
    if ((p[1].revents & (POLLIN | POLLHUP | POLLERR)) && down.wantsIn()) inFromMonitor(down);
    if (up.wantsOut()) up.out();
    if (down.wantsOut()) down.out();
    up.endIfDrained();
    down.endIfDrained();
  }
  return came;
}

}  // namespace macsim::ChannelPorter
