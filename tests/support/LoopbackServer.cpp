/*
 * Serves scripted HTTP answers over real loopback sockets. One thread accepts connections and
 * gives each its own thread, which reads a request, records it, asks the script for a reply, waits
 * out any delay or hold, and sends the answer. The mutex guards the script, the request log and
 * the connection lists; one condition variable announces both new requests and the release.
 * Shutdown depends on order: waiting replies are let go first, then sockets are shut down, the
 * accept thread is joined, and the connection threads last.
 */
#include "support/LoopbackServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace vctest {
namespace {

constexpr size_t kMaxHead = 64 * 1024;
constexpr size_t kMaxBody = 16 * 1024 * 1024;

std::string lower(std::string text) {
  // The unsigned char parameter matters: tolower is undefined for negative values other than EOF.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The value of header `name` (lower case) in the head, or empty.
std::string header(const std::string& head, const std::string& name) {
  // Folding keeps the length, so a position found in the folded copy also holds in `head`, from
  // which the value is taken with its case intact. The line break before the name keeps a match
  // from starting in the middle of a line.
  const std::string folded = lower(head);
  const size_t at = folded.find("\r\n" + name + ":");
  if (at == std::string::npos) return {};
  // Skips the line break, the name and the colon: for "content-type" that is 12 + 3 = 15
  // characters.
  size_t start = at + name.size() + 3;
  const size_t end = head.find("\r\n", start);
  while (start < end && head[start] == ' ') ++start;
  return head.substr(start, end - start);
}

bool readRequest(int fd, LoopbackServer::Request& request) {
  std::string data;
  char buffer[8192];
  size_t headEnd;
  // Searches all the data so far, as the blank line may be split between two reads.
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || data.size() > kMaxHead) return false;
    data.append(buffer, static_cast<size_t>(n));
  }
  // Keeps the last header's line break, which header() needs to find the end of its value.
  const std::string head = data.substr(0, headEnd + 2);
  const size_t space1 = head.find(' '), space2 = head.find(' ', space1 + 1);
  if (space1 == std::string::npos || space2 == std::string::npos) return false;
  request.method = head.substr(0, space1);
  request.path = head.substr(space1 + 1, space2 - space1 - 1);
  request.contentType = header(head, "content-type");
  const std::string lengthText = header(head, "content-length");
  const size_t length = lengthText.empty() ? 0 : std::stoul(lengthText);
  if (length > kMaxBody) return false;
  // The reads for the head may already have brought in part of the body; the loop below fetches
  // only what is still due.
  request.body = data.substr(headEnd + 4);
  while (request.body.size() < length) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    request.body.append(buffer, static_cast<size_t>(n));
  }
  request.body.resize(length);
  return true;
}

void writeAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL makes a closed connection an error return here instead of a SIGPIPE that would
    // end the test process.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the client went away
    sent += static_cast<size_t>(n);
  }
}

}  // namespace

LoopbackServer::LoopbackServer() : LoopbackServer(0) {}

LoopbackServer::LoopbackServer(int port) {
  if (::pipe2(wake_, O_CLOEXEC) != 0) return;
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t length = sizeof address;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 64) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  // With port 0 the system picks the port, so the number is read back from the socket. An earlier
  // return leaves port_ at -1 and listening() false.
  port_ = ntohs(address.sin_port);
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
  release();
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(m_);
    stopping_ = true;
    for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
  }
  if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
  if (acceptThread_.joinable()) acceptThread_.join();
  {
    // The accept thread has ended, so the list can no longer grow. The joins happen without the
    // lock, because serve() takes it to finish.
    std::lock_guard lock(m_);
    connections = std::move(connections_);
  }
  for (std::thread& t : connections) t.join();
  for (int fd : {listenFd_, wake_[0], wake_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

void LoopbackServer::acceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(m_);
    // The destructor has already gone through open_, so a connection added now would not be shut
    // down and its thread could block the join.
    if (stopping_) {
      ::close(fd);
      return;
    }
    open_.insert(fd);
    connections_.emplace_back([this, fd] { serve(fd); });
  }
}

void LoopbackServer::serve(int fd) {
  Request request;
  if (readRequest(fd, request)) {
    const Reply reply = handle(request);
    writeAll(fd, "HTTP/1.1 " + std::to_string(reply.status) + " Answer\r\nContent-Type: " + reply.contentType + "\r\n" +
                     "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" +
                     reply.body);
  }
  // Erasing and closing under one lock keeps the destructor from shutting down a descriptor number
  // that has been closed and perhaps reused.
  std::lock_guard lock(m_);
  open_.erase(fd);
  ::close(fd);
}

std::string LoopbackServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackServer::setScript(Script script) {
  std::lock_guard lock(m_);
  script_ = std::move(script);
}

void LoopbackServer::replyAlways(int status, std::string body) {
  setScript([status, body](const Request&, std::size_t) { return Reply{status, body}; });
}

// The script runs with the mutex held, so calls to it never overlap, and it must not call
// requests(), setScript() or release(), which would lock the same mutex again. The first request
// gets index 0.
LoopbackServer::Reply LoopbackServer::handle(const Request& request) {
  std::unique_lock lock(m_);
  const std::size_t index = requests_.size();
  requests_.push_back(request);
  changed_.notify_all();
  const Reply reply = script_ ? script_(request, index) : Reply{};
  // Waiting gives up the mutex, so other requests are still recorded and answered meanwhile.
  // released_ is never reset: after release() later replies are not held or delayed either.
  if (reply.hold) changed_.wait(lock, [this] { return released_; });
  else changed_.wait_for(lock, reply.delay, [this] { return released_; });
  return reply;
}

std::vector<LoopbackServer::Request> LoopbackServer::requests() const {
  std::lock_guard lock(m_);
  return requests_;
}

bool LoopbackServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_);
  // Requests count from the moment they are recorded, even while their replies are held.
  return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void LoopbackServer::release() {
  {
    std::lock_guard lock(m_);
    released_ = true;
  }
  changed_.notify_all();
}

// Binding to port 0 reserves a free port without listening; closing the socket gives it up again.
// Returns -1 when no port could be had.
int LoopbackServer::deadPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

}  // namespace vctest
