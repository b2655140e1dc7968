// LoopbackServer: a small HTTP/1.1 server on 127.0.0.1 for one test, on an
// ephemeral port (or a given one), answering every path by a script. One
// request per connection (the answer closes it); bodies need a
// Content-Length. It records every request as it arrives. Replies may be
// delayed or held until release(), so a test can play a slow or stuck server;
// the destructor releases them, closes every connection and joins its
// threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vctest {

class LoopbackServer {
 public:
  struct Request {
    std::string method, path, body, contentType;
  };
  struct Reply {
    Reply(int status = 200, std::string body = {}, std::chrono::milliseconds delay = {}, bool hold = false)
        : status(status), body(std::move(body)), delay(delay), hold(hold) {}
    int status = 200;
    std::string body;
    std::chrono::milliseconds delay{0};  // cut short by release()
    bool hold = false;                   // wait for release()
    std::string contentType = "text/plain";
  };
  // `index`: how many requests came before this one.
  using Script = std::function<Reply(const Request& request, std::size_t index)>;

  LoopbackServer();
  explicit LoopbackServer(int port);  // 0: any free port
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  bool listening() const { return port_ > 0; }
  int port() const { return port_; }
  std::string url(const std::string& path = "/") const;

  void setScript(Script script);
  void replyAlways(int status, std::string body);
  std::vector<Request> requests() const;
  bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
  void release();

  // A loopback port nothing listens on (it was free a moment ago).
  static int deadPort();

 private:
  void acceptLoop();
  void serve(int fd);
  Reply handle(const Request& request);

  int listenFd_ = -1;
  int wake_[2] = {-1, -1};  // a byte here ends the accept loop
  int port_ = -1;
  std::thread acceptThread_;
  mutable std::mutex m_;  // guards the fields below
  mutable std::condition_variable changed_;
  Script script_;
  std::vector<Request> requests_;
  bool released_ = false;
  bool stopping_ = false;
  std::set<int> open_;                  // connections being served
  std::vector<std::thread> connections_;
};

}  // namespace vctest
