// HttpClient: one HTTP request at a time per call, over libcurl, for the
// online services (usage reports, remote configuration, update check).
//
// Safety rules every request obeys:
// - https to any host; plain http only to a loopback host (127.0.0.0/8,
//   [::1], localhost), so nothing travels the network unencrypted. Any other
//   scheme is refused before anything is sent.
// - Certificates and host names are verified; redirects are not followed.
// - Every request has a connect limit and a total time limit.
// - An answer larger than maxResponseBytes ends the request as failed.
// - A loopback request never goes through a proxy.
// - `proceed` is asked before the body is handed over and while the request
//   runs; false stops it at once (nothing of the body leaves after that).
//
// Threads: perform() may be called from any number of threads at once; each
// call uses its own handle. setShared() must not race with a caller still
// using the previous shared instance.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace vc {

struct HttpRequest {
  std::string method = "GET";  // "GET" or "POST"
  std::string url;
  std::string body;            // POST only
  std::string contentType;     // POST only; empty: none sent
  std::chrono::milliseconds connectTimeout{5000};
  std::chrono::milliseconds timeout{10000};  // the whole request
  std::size_t maxResponseBytes = 1 << 20;
  std::function<bool()> proceed;  // empty: always
};

struct HttpResponse {
  bool completed = false;  // an answer arrived (any status)
  long status = 0;         // HTTP status when completed
  std::string body;
  std::string error;       // why it did not complete; empty when it did
  bool refused = false;    // the address broke a safety rule; nothing was sent
  bool stopped = false;    // `proceed` said no

  bool ok() const { return completed && status >= 200 && status < 300; }
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual HttpResponse perform(const HttpRequest& request);

  // True for https addresses, and for http ones whose host is loopback.
  static bool isAllowedUrl(const std::string& url);
  // True when the address names a loopback host (any scheme).
  static bool isLoopbackUrl(const std::string& url);

  static HttpClient& shared();
  static void setShared(HttpClient* client);  // nullptr restores the real one
};

}  // namespace vc
