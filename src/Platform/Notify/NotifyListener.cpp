/*
 * Runs one thread that accepts connections on this process's socket and passes each decoded
 * message to the callback. The constructor makes the wake pipe and binds the socket before it
 * starts run(), which serves one client at a time. The destructor writes a byte that nobody reads,
 * so the pipe stays readable and ends both the poll in run() and a wait inside serve().
 */
#include "Platform/Notify/NotifyListener.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "Platform/Notify/LocalSocket.h"

namespace vc {

namespace {

// Takes over `path` when the socket there has no listener any more.
bool removeStale(const std::string& path) {
  // Noted before the probe: if another listener takes the name afterwards, the inode differs and
  // its socket is kept.
  const auto entry = SocketFolder::look(path);
  UniqueFd probe;
  if (LocalSocket::connectTo(path, probe) != LocalSocket::Outcome::refused) return false;
  SocketFolder::removeIfUnchanged(entry);
  return true;
}

}  // namespace

NotifyListener::NotifyListener(const SocketFolder& folder, Deliver deliver) : deliver_(std::move(deliver)) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return;
  wakeRead_ = UniqueFd(pipe[0]);
  wakeWrite_ = UniqueFd(pipe[1]);
  if (!bindSocket(folder)) return;
  thread_ = std::thread([this] { run(); });
}

NotifyListener::~NotifyListener() {
  if (thread_.joinable()) {
    const char stop = 1;
    while (::write(wakeWrite_.get(), &stop, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  // When binding failed, socket_ still has inode 0 and nothing is removed.
  SocketFolder::removeIfUnchanged(socket_);
}

bool NotifyListener::bindSocket(const SocketFolder& folder) {
  // Keeps two listeners of one process from using the same staging name.
  static std::atomic<unsigned> serial{0};
  const std::string name = folder.socketFor(::getpid());
  const std::string staging =
      folder.path() + "/." + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".bind";
  ::unlink(staging.c_str());  // left by a crashed process that had our pid
  listen_ = LocalSocket::listenAt(staging);
  if (!listen_) return false;
  // The socket gets its real name only once it listens: a poster that found
  // it refusing would take it for stale and remove it.
  bool linked = ::link(staging.c_str(), name.c_str()) == 0;
  // link() fails on an existing name where rename() would replace it, so a live listener keeps its
  // socket. Only a stale one is cleared, and then the link is tried once more.
  if (!linked && errno == EEXIST && removeStale(name)) linked = ::link(staging.c_str(), name.c_str()) == 0;
  ::unlink(staging.c_str());
  if (!linked) {
    listen_.reset();
    return false;
  }
  socket_ = SocketFolder::look(name);
  return true;
}

void NotifyListener::run() {
  for (;;) {
    pollfd fds[2] = {{listen_.get(), POLLIN, 0}, {wakeRead_.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0 || (fds[0].revents & (POLLERR | POLLNVAL)) != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    if (UniqueFd client = LocalSocket::acceptFrom(listen_.get())) serve(client);
  }
}

void NotifyListener::serve(const UniqueFd& client) {
  if (!LocalSocket::peerIsSameUser(client.get())) return;
  // One limit covers header and body together: a header that takes 1.5 s leaves 0.5 s for the
  // body.
  const auto deadline = Clock::now() + kReadLimit;
  char header[NotifyMessage::kHeaderSize];
  if (!LocalSocket::readExactly(client.get(), header, sizeof header, deadline, wakeRead_.get())) return;
  const std::uint32_t length = NotifyMessage::bodyLength(header);
  // Tested before the body is allocated, since the length is whatever the peer wrote.
  if (length > NotifyMessage::kMaxBody) return;
  std::string body(length, '\0');
  if (!LocalSocket::readExactly(client.get(), body.data(), body.size(), deadline, wakeRead_.get())) return;
  if (auto message = NotifyMessage::decode(body)) deliver_(*message);
}

}  // namespace vc
