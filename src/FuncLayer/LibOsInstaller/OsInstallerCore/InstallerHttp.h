// InstallerHttp: the installer maker's HTTP client over libcurl: whole-body
// GETs for the catalog and distribution files, and file downloads that
// resume after a dropped connection.
//
// Only https addresses are fetched, and plain http only from a loopback host
// (the test and demo catalogs); redirects may lead to https only. Every
// transfer is bounded: a connect limit, and for GETs a total limit, for
// downloads a stall limit (too few bytes for too long). A download ends early
// when its cancel flag reads true.
//
// Threads: every function may be called from any thread at once; each
// transfer uses a handle of its own. Callbacks run on the calling thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace InstallerHttp {

struct Limits {
  std::chrono::seconds connect{30};
  std::chrono::seconds total{60};        // GET only
  uint64_t maxBody = 64ull << 20;        // GET only: a longer answer fails (kTooLarge), never cut short
  std::chrono::seconds stall{60};        // download: fewer than 1 byte/s for this long
  int attempts = 5;                      // download: tries, each resuming where the last stopped
  std::chrono::milliseconds retryPause{500};
};

struct Result {
  // 0 on success; else negative: -(libcurl's code), or -(HTTP status) for a
  // status outside 200 to 299.
  int64_t code = 0;
  long status = 0;
  std::string body;   // GET only
  std::string error;  // a readable reason when code != 0
  std::string effectiveUrl;  // where the answer came from, after redirects
  bool cancelled = false;
  bool ok() const { return code == 0; }
};

// A refused address answers this code, with the reason in `error`.
inline constexpr int64_t kRefusedAddress = -1;
// An answer longer than Limits::maxBody.
inline constexpr int64_t kTooLarge = -63;  // libcurl's "maximum file size exceeded", negated

// Empty when `url` may be fetched; else the reason it may not.
std::string refusal(const std::string& url);
bool isHttps(const std::string& url);
// The host of `url`, lower case; empty when it has none.
std::string hostOf(const std::string& url);

Result get(const std::string& url, const Limits& limits = {});

// Fetches `url` into `partPath`. An existing file there is resumed with a
// Range request; a server that ignores the range, or refuses it (416: the
// file there is as long as the server's or longer, so nothing says its bytes
// are the server's), starts the file anew. A dropped connection is retried up
// to limits.attempts times, each resuming.
// `progress` gets (bytes in the file, total bytes or 0 when unknown).
using Progress = std::function<void(uint64_t have, uint64_t total)>;
Result download(const std::string& url, const std::string& partPath, const Limits& limits, const Progress& progress,
                const std::atomic<bool>* cancel);

}  // namespace InstallerHttp
