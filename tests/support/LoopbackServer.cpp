#include "support/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

namespace vctest {

LoopbackServer::LoopbackServer() : LoopbackServer(0) {}

LoopbackServer::LoopbackServer(int port) : server_(std::make_unique<httplib::Server>()) {
  const auto handler = [this](const httplib::Request& in, httplib::Response& out) {
    const Reply reply = handle({in.method, in.path, in.body, in.get_header_value("Content-Type")});
    out.status = reply.status;
    out.set_content(reply.body, "text/plain");
  };
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  if (port == 0) {
    port_ = server_->bind_to_any_port("127.0.0.1");
  } else {
    port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
  }
  if (port_ > 0) thread_ = std::thread([this] { server_->listen_after_bind(); });
}

LoopbackServer::~LoopbackServer() {
  release();
  server_->stop();
  if (thread_.joinable()) thread_.join();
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

LoopbackServer::Reply LoopbackServer::handle(const Request& request) {
  std::unique_lock lock(m_);
  const std::size_t index = requests_.size();
  requests_.push_back(request);
  changed_.notify_all();
  const Reply reply = script_ ? script_(request, index) : Reply{};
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
  return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void LoopbackServer::release() {
  {
    std::lock_guard lock(m_);
    released_ = true;
  }
  changed_.notify_all();
}

int LoopbackServer::deadPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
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
