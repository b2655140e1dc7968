// LoopbackServer: an HTTP server on 127.0.0.1 for one test, on an ephemeral
// port (or a given one), answering every path by a script. It records every
// request as it arrives. Replies may be delayed or held until release(), so
// a test can play a slow or stuck server; the destructor releases them, stops
// the server and joins its threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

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
  Reply handle(const Request& request);

  std::unique_ptr<httplib::Server> server_;
  int port_ = -1;
  std::thread thread_;
  mutable std::mutex m_;  // guards the fields below
  mutable std::condition_variable changed_;
  Script script_;
  std::vector<Request> requests_;
  bool released_ = false;
};

}  // namespace vctest
