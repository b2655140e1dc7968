// CatalogServer: a small HTTP/1.1 server on 127.0.0.1 (ephemeral port) for
// the installer maker's tests. Serves fixed bodies by path, answers Range
// requests with 206 (416 for one that starts at or past the end), and can
// drop a connection after a number of body bytes or hold a body back until
// released. One request per connection; the
// destructor closes everything and joins its threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vctest {

class CatalogServer {
 public:
  struct File {
    std::string body;
    int64_t dropAfter = -1;  // close the connection after this many body bytes of the next reply (once)
    bool slow = false;       // send 1 KiB per 20 ms
    bool refuseAll = false;  // answer every request 416, ranged or not
  };

  CatalogServer();
  ~CatalogServer();
  CatalogServer(const CatalogServer&) = delete;
  CatalogServer& operator=(const CatalogServer&) = delete;

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  void put(const std::string& path, File file);
  // The request lines with their Range header, oldest first ("GET /x bytes=10-").
  std::vector<std::string> requests() const;

 private:
  void acceptLoop();
  void serve(int fd);

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  mutable std::mutex m_;  // guards files_, requests_, workers_
  std::map<std::string, File> files_;
  std::vector<std::string> requests_;
  std::vector<std::thread> workers_;
};

}  // namespace vctest
