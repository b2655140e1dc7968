#include "mac_ntfs/nfsapp/WindowServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Platform/UserRights.h"
#include "mac_ntfs/app/NfsProtocol.h"

namespace {

using namespace std::chrono_literals;

// The app's words to the server, and the server's last word.
constexpr char kOpen = 'G', kMounted = 'M', kNotMounted = 'F', kFlushed = 'K', kNotFlushed = 'E';
// How long the server serves on once the app hung up: its processes end
// within moments then, and with them the window; past this something holds
// it that the server does not wait for.
constexpr auto kAfterTheApp = 10s;

bool sendByte(int socket, char byte) { return ::send(socket, &byte, 1, MSG_NOSIGNAL) == 1; }

// The app closed its end: it is gone, or done with the server.
bool appHungUp(int socket) {
  pollfd p{socket, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP);
}

// A byte from the peer within `limit` (none: however long it takes).
bool receiveByte(int socket, char& byte, std::optional<std::chrono::milliseconds> limit = std::nullopt) {
  pollfd p{socket, POLLIN, 0};
  int r;
  while ((r = ::poll(&p, 1, limit ? static_cast<int>(limit->count()) : -1)) < 0 && errno == EINTR) {
  }
  if (r != 1) return false;
  ssize_t n;
  while ((n = ::recv(socket, &byte, 1, 0)) < 0 && errno == EINTR) {
  }
  return n == 1;
}

// The mount-result code, and the window's /dev/fuse descriptor with kServed.
bool sendCode(int socket, int32_t code, int device) {
  iovec io{&code, sizeof code};
  alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  if (device >= 0) {
    msg.msg_control = space;
    msg.msg_controllen = sizeof space;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &device, sizeof device);
  }
  return ::sendmsg(socket, &msg, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof code);
}

bool receiveCode(int socket, int32_t& code, vc::UniqueFd& device) {
  iovec io{&code, sizeof code};
  alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  msg.msg_control = space;
  msg.msg_controllen = sizeof space;
  ssize_t n;
  while ((n = ::recvmsg(socket, &msg, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
  }
  if (n != static_cast<ssize_t>(sizeof code)) return false;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && c->cmsg_len == CMSG_LEN(sizeof(int))) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
      device.reset(fd);
    }
  }
  return true;
}

}  // namespace

std::optional<WindowServer> WindowServer::start(Open open, Gone gone, const std::vector<int>& drop, std::string* why) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    *why = std::string("the volume window's server: ") + std::strerror(errno);
    return std::nullopt;
  }
  std::fflush(stderr);
  const pid_t server = ::fork();
  if (server < 0) {
    *why = std::string("the volume window's server: ") + std::strerror(errno);
    ::close(ends[0]);
    ::close(ends[1]);
    return std::nullopt;
  }
  if (server == 0) {
    ::close(ends[0]);
    for (int fd : drop) ::close(fd);
    serve(ends[1], open, gone);
  }
  ::close(ends[1]);
  WindowServer started{vc::UniqueFd(ends[0])};
  started.pid_ = server;
  return started;
}

void WindowServer::serve(int socket, const Open& open, const Gone& gone) {
  char asked = 0;
  if (!receiveByte(socket, asked) || asked != kOpen) leave(socket, 0, gone);
  std::unique_ptr<VolumeBacking> backing;
  std::shared_ptr<void> keep;
  int32_t code = open(backing, keep);
  const int device = code == nfsproto::kServed ? VolumeWindow::openDevice() : -1;
  if (code == nfsproto::kServed && device < 0) {
    std::fprintf(stderr, "NFSServer: /dev/fuse cannot be opened for the volume window: %s\n", std::strerror(errno));
    code = nfsproto::kPermissionDenied;
  }
  if (code != nfsproto::kServed) {
    letGo(socket, backing, keep, gone);
    sendCode(socket, code, -1);
    ::_exit(0);
  }
  char mounted = 0;
  if (!sendCode(socket, code, device) || !receiveByte(socket, mounted) || mounted != kMounted) leave(socket, 0, gone);
  auto window = std::make_unique<VolumeWindow>(std::move(backing));
  // A window nobody serves ends at once: this process's end closes its device.
  if (!window->serveMounted(device)) leave(socket, 0, gone);
  // Served until the window is mounted nowhere; bounded once the app is gone.
  std::optional<std::chrono::steady_clock::time_point> hungUp;
  while (window->serving()) {
    if (hungUp) {
      if (std::chrono::steady_clock::now() - *hungUp > kAfterTheApp) leave(socket, 1, gone);
      ::usleep(100000);
      continue;
    }
    pollfd p{socket, POLLIN, 0};
    if (::poll(&p, 1, 100) == 1 && p.revents != 0) hungUp = std::chrono::steady_clock::now();
  }
  const bool flushed = window->stop();
  if (!flushed) std::fprintf(stderr, "NFSServer: the disk did not take a write made through the volume window\n");
  window.reset();
  letGo(socket, backing, keep, gone);
  sendByte(socket, flushed ? kFlushed : kNotFlushed);
  ::_exit(0);
}

// Everything the server holds goes (the backing, its claim, and the hold
// and slot it inherited), but its socket to the app; and what names the
// app, once the app hung up.
void WindowServer::letGo(int socket, std::unique_ptr<VolumeBacking>& backing, std::shared_ptr<void>& keep, const Gone& gone) {
  backing.reset();
  keep.reset();
  if (gone && appHungUp(socket)) gone();
  vc::UserRights::keepOnly({0, 1, 2, socket});
}

void WindowServer::leave(int socket, int status, const Gone& gone) {
  if (gone && appHungUp(socket)) gone();
  ::_exit(status);
}

void WindowServer::end() {
  socket_.reset();  // it waits for its first word, and ends without one
  if (pid_ > 0) {
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
}

int32_t WindowServer::mountOn(const std::string& folder) {
  int32_t code = nfsproto::kPermissionDenied;
  vc::UniqueFd device;
  if (!sendByte(socket_.get(), kOpen) || !receiveCode(socket_.get(), code, device)) {
    std::fprintf(stderr, "NFSServer: the volume window's server ended\n");
    return nfsproto::kPermissionDenied;
  }
  if (code != nfsproto::kServed) return code;
  std::string why;
  if (!device || !VolumeWindow::mount(device.get(), folder, &why)) {
    std::fprintf(stderr, "NFSServer: %s\n", device ? why.c_str() : "the volume window's server sent no device");
    sendByte(socket_.get(), kNotMounted);
    return nfsproto::kPermissionDenied;
  }
  device.reset();  // the server's is the window's one descriptor now
  return sendByte(socket_.get(), kMounted) ? nfsproto::kServed : nfsproto::kPermissionDenied;
}

bool WindowServer::ended() const {
  pollfd p{socket_.get(), POLLIN, 0};
  return !socket_ || (::poll(&p, 1, 0) == 1 && p.revents != 0);
}

bool WindowServer::finish(std::chrono::milliseconds limit) {
  char word = 0;
  return socket_ && receiveByte(socket_.get(), word, limit) && word == kFlushed;
}
