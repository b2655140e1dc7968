/*
 * Answers HTTP GET requests on the loopback address from bodies held in memory. The constructor
 * binds a port and starts one accepting thread, which gives each connection a worker thread that
 * reads a request, logs it, copies the entry under the lock and sends the reply without it. The
 * stop flag ends both the accept loop and a body still being sent. Shutdown relies on order: the
 * accepting thread ends first, then the workers, then the socket closes.
 */
#include "support/CatalogServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace vctest {
namespace {

// send may take fewer bytes than asked, so the loop continues from where it stopped. MSG_NOSIGNAL
// turns a client that hung up into a false return instead of a SIGPIPE that would end the test
// process.
bool sendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string readRequest(int fd) {
  std::string request;
  char buffer[4096];
  // Reading stops at the blank line that ends the headers, at 64 KiB, after 5 seconds of silence
  // or when the client closes. The caller gets whatever arrived, possibly nothing.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) break;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<size_t>(n));
  }
  return request;
}

}  // namespace

CatalogServer::CatalogServer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 makes the kernel choose a free one, which getsockname reads back below.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 64) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    return;
  }
  port_ = ntohs(addr.sin_port);
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

CatalogServer::~CatalogServer() {
  stopping_ = true;
  // The accepting thread adds to workers_, so it must be gone before the list is taken. The joins
  // then run without the lock, because a worker may still need it to finish.
  if (acceptThread_.joinable()) acceptThread_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(m_);
    workers.swap(workers_);
  }
  for (auto& w : workers) w.join();
  if (listenFd_ >= 0) ::close(listenFd_);
}

void CatalogServer::put(const std::string& path, File file) {
  std::lock_guard lock(m_);
  files_[path] = std::move(file);
}

std::vector<std::string> CatalogServer::requests() const {
  std::lock_guard lock(m_);
  return requests_;
}

void CatalogServer::acceptLoop() {
  while (!stopping_) {
    pollfd p{listenFd_, POLLIN, 0};
    // The 50 ms limit lets the loop notice the stop flag when no client connects.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(m_);
    workers_.emplace_back([this, fd] {
      serve(fd);
      ::close(fd);
    });
  }
}

void CatalogServer::serve(int fd) {
  const std::string request = readRequest(fd);
  const auto firstSpace = request.find(' ');
  const auto secondSpace = request.find(' ', firstSpace + 1);
  if (firstSpace == std::string::npos || secondSpace == std::string::npos) return;
  const std::string path = request.substr(firstSpace + 1, secondSpace - firstSpace - 1);
  uint64_t from = 0;
  bool ranged = false;
  std::string rangeText;
  if (auto at = request.find("Range: bytes="); at != std::string::npos) {
    // 13 is the length of "Range: bytes=". For "bytes=10-" the text kept is "10-", and stoull
    // stops at the dash, giving 10.
    rangeText = request.substr(at + 13, request.find("\r\n", at) - at - 13);
    from = std::stoull(rangeText);
    ranged = true;
  }
  File file;
  bool found = false;
  {
    std::lock_guard lock(m_);
    requests_.push_back("GET " + path + (ranged ? " bytes=" + rangeText : ""));
    if (auto it = files_.find(path); it != files_.end()) {
      file = it->second;
      found = true;
      // The drop is spent in the map while the copy just taken keeps it, so the next request for
      // the path gets the full body.
      it->second.dropAfter = -1;
    }
  }
  if (!found) {
    const std::string answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    sendAll(fd, answer.data(), answer.size());
    return;
  }
  if (file.refuseAll || (ranged && from >= file.body.size())) {
    const std::string answer = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
                               std::to_string(file.body.size()) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    sendAll(fd, answer.data(), answer.size());
    return;
  }
  const std::string body = file.body.substr(from);
  // The last position is inclusive: a body of 100 bytes asked from 10 gives "bytes 10-99/100" and
  // a length of 90.
  std::string head = ranged ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(from) + "-" +
                                  std::to_string(file.body.size() - 1) + "/" + std::to_string(file.body.size()) + "\r\n"
                            : "HTTP/1.1 200 OK\r\n";
  head += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  if (!sendAll(fd, head.data(), head.size())) return;
  // The limit counts bytes of this reply, not of the file, and 0 sends the headers alone.
  size_t limit = file.dropAfter >= 0 ? std::min(body.size(), static_cast<size_t>(file.dropAfter)) : body.size();
  const size_t step = file.slow ? 1024 : 65536;
  for (size_t at = 0; at < limit && !stopping_; at += step) {
    if (!sendAll(fd, body.data() + at, std::min(step, limit - at))) return;
    if (file.slow) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A drop: the connection closes with the body short of its length.
}

}  // namespace vctest
