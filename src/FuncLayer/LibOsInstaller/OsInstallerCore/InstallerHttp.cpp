#include "FuncLayer/LibOsInstaller/OsInstallerCore/InstallerHttp.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <cctype>
#include <thread>

namespace InstallerHttp {
namespace {

void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Easy {
  Easy() : h(curl_easy_init()) {}
  ~Easy() {
    if (h) curl_easy_cleanup(h);
  }
  CURL* h;
};

void commonOptions(CURL* h, const std::string& url, const Limits& limits, char* errorBuffer) {
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect.count()));
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(h, CURLOPT_USERAGENT, "Volcraft");
}

struct Body {
  std::string bytes;
  uint64_t max = 0;
  bool tooLarge = false;
};

size_t appendBody(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  if (body->bytes.size() + size * count > body->max) {
    body->tooLarge = true;
    return 0;  // ends the transfer with a write error
  }
  body->bytes.append(data, size * count);
  return size * count;
}

Result finish(CURL* h, CURLcode rc, const char* errorBuffer) {
  Result r;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.status);
  const char* effective = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) r.effectiveUrl = effective;
  if (rc != CURLE_OK) {
    r.code = -static_cast<int64_t>(rc);
    r.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
  } else if (r.status < 200 || r.status > 299) {
    r.code = -static_cast<int64_t>(r.status);
    r.error = "the server answered HTTP " + std::to_string(r.status);
  }
  return r;
}

uint64_t fileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

struct Transfer {
  FILE* file = nullptr;
  uint64_t offset = 0;  // bytes in the file before this attempt
  const Progress* progress = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  bool restarted = false;  // the server ignored the range: the file was emptied
  CURL* h = nullptr;
};

size_t writeFile(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  if (t->offset > 0 && !t->restarted) {
    long status = 0;
    curl_easy_getinfo(t->h, CURLINFO_RESPONSE_CODE, &status);
    if (status == 200) {
      // The whole file came instead of the rest: start it over.
      if (std::fflush(t->file) != 0 || ::ftruncate(fileno(t->file), 0) != 0 || std::fseek(t->file, 0, SEEK_SET) != 0) {
        return 0;
      }
      t->offset = 0;
      t->restarted = true;
    }
  }
  return std::fwrite(data, size, count, t->file) * size;
}

int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (t->cancel && t->cancel->load()) return 1;  // ends the transfer with CURLE_ABORTED_BY_CALLBACK
  if (*t->progress && total > 0) (*t->progress)(t->offset + static_cast<uint64_t>(now), t->offset + static_cast<uint64_t>(total));
  return 0;
}

std::optional<std::string> part(const std::string& url, CURLUPart which) {
  std::unique_ptr<CURLU, void (*)(CURLU*)> handle(curl_url(), curl_url_cleanup);
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  char* text = nullptr;
  if (curl_url_get(handle.get(), which, &text, 0) != CURLUE_OK || !text) return std::nullopt;
  std::string value(text);
  curl_free(text);
  for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return value;
}

// Literal loopback addresses only ("127.0.0.1.example.com" is not one).
bool isLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "[::1]" || host == "::1") return true;
  in_addr address{};
  return ::inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

Result refused(const std::string& why) {
  Result r;
  r.code = kRefusedAddress;
  r.error = why;
  return r;
}

bool retryable(CURLcode rc) {
  return rc == CURLE_PARTIAL_FILE || rc == CURLE_RECV_ERROR || rc == CURLE_OPERATION_TIMEDOUT ||
         rc == CURLE_GOT_NOTHING || rc == CURLE_SEND_ERROR || rc == CURLE_COULDNT_CONNECT;
}

}  // namespace

bool isHttps(const std::string& url) { return part(url, CURLUPART_SCHEME) == "https"; }

std::string hostOf(const std::string& url) { return part(url, CURLUPART_HOST).value_or(""); }

std::string refusal(const std::string& url) {
  const auto scheme = part(url, CURLUPART_SCHEME);
  const std::string host = hostOf(url);
  if (!scheme || host.empty()) return "not a web address: " + url;
  if (*scheme == "https") return {};
  if (*scheme == "http" && isLoopbackHost(host)) return {};
  if (*scheme == "http") return "plain http is refused for " + host + ": only https, or http on this computer";
  return "only https addresses are fetched: " + url;
}

Result get(const std::string& url, const Limits& limits) {
  globalInit();
  if (std::string why = refusal(url); !why.empty()) return refused(why);
  Easy easy;
  if (!easy.h) return {-static_cast<int64_t>(CURLE_FAILED_INIT), 0, {}, "cannot start a transfer"};
  char errorBuffer[CURL_ERROR_SIZE] = {};
  Body body;
  body.max = limits.maxBody;
  commonOptions(easy.h, url, limits, errorBuffer);
  curl_easy_setopt(easy.h, CURLOPT_TIMEOUT, static_cast<long>(limits.total.count()));
  curl_easy_setopt(easy.h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBody));
  curl_easy_setopt(easy.h, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(easy.h, CURLOPT_WRITEDATA, &body);
  const CURLcode rc = curl_easy_perform(easy.h);
  Result r = finish(easy.h, rc, errorBuffer);
  if (body.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
    r.code = kTooLarge;
    r.error = "the answer from " + hostOf(url) + " is larger than " + std::to_string(limits.maxBody) +
              " bytes, more than such a file ever holds";
  }
  if (r.ok()) r.body = std::move(body.bytes);
  return r;
}

Result download(const std::string& url, const std::string& partPath, const Limits& limits, const Progress& progress,
                const std::atomic<bool>* cancel) {
  globalInit();
  if (std::string why = refusal(url); !why.empty()) return refused(why);
  Result r;
  for (int attempt = 1;; ++attempt) {
    Easy easy;
    if (!easy.h) return {-static_cast<int64_t>(CURLE_FAILED_INIT), 0, {}, "cannot start a transfer"};
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(partPath.c_str(), "ab"), std::fclose);
    if (!file) return {-static_cast<int64_t>(CURLE_WRITE_ERROR), 0, {}, "cannot write " + partPath};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Transfer t{file.get(), fileSize(partPath), &progress, cancel, false, easy.h};
    commonOptions(easy.h, url, limits, errorBuffer);
    curl_easy_setopt(easy.h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy.h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall.count()));
    curl_easy_setopt(easy.h, CURLOPT_WRITEFUNCTION, writeFile);
    curl_easy_setopt(easy.h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy.h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy.h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy.h, CURLOPT_XFERINFODATA, &t);
    if (t.offset > 0) curl_easy_setopt(easy.h, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(t.offset));
    const CURLcode rc = curl_easy_perform(easy.h);
    const bool flushed = std::fflush(file.get()) == 0;
    r = finish(easy.h, rc, errorBuffer);
    if (r.ok() && !flushed) r = {-static_cast<int64_t>(CURLE_WRITE_ERROR), r.status, {}, "cannot write " + partPath};
    // The range was refused: the file here is as long as the server's or
    // longer, and its bytes may not be the server's. Start it anew.
    if (r.status == 416 && t.offset > 0 && attempt < limits.attempts) {
      if (::truncate(partPath.c_str(), 0) != 0) {
        return {-static_cast<int64_t>(CURLE_WRITE_ERROR), r.status, {}, "cannot write " + partPath};
      }
      continue;
    }
    if (rc == CURLE_ABORTED_BY_CALLBACK && cancel && cancel->load()) {
      r.cancelled = true;
      return r;
    }
    if (r.ok() || !retryable(rc) || attempt >= limits.attempts) return r;
    if (cancel && cancel->load()) {
      r.cancelled = true;
      return r;
    }
    std::this_thread::sleep_for(limits.retryPause);
  }
}

}  // namespace InstallerHttp
