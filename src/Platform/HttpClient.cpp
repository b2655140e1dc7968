/*
 * Runs a single HTTP request through libcurl, with the address checked before a transfer handle
 * exists. perform() refuses a bad method or address, then puts a Transfer on its stack and hands
 * its address to the curl callbacks, which fill it while curl_easy_perform() blocks. A callback
 * can report trouble to curl just by its return value, so it leaves the reason in the Transfer,
 * and perform() turns that into the response. Concurrent calls share no transfer state, just the
 * one-time curl setup and the installed client pointer.
 */
#include "Platform/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "Platform/MainThreadWatch.h"

namespace vc {
namespace {

std::atomic<HttpClient*> installed{nullptr};

// curl_global_init() must finish before other curl calls; call_once makes racing threads wait for
// the first.
void globalInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

struct UrlParts {
  std::string scheme;
  std::string host;
};

// Lets curl's own parser split the address, so the check sees the same host the transfer will use.
// With flags 0 an address without a scheme, such as "example.com/x", yields nullopt.
std::optional<UrlParts> splitUrl(const std::string& url) {
  globalInitOnce();
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  UrlParts parts;
  for (auto [part, out] : {std::pair{CURLUPART_SCHEME, &parts.scheme}, std::pair{CURLUPART_HOST, &parts.host}}) {
    char* text = nullptr;
    if (curl_url_get(handle.get(), part, &text, 0) != CURLUE_OK || !text) return std::nullopt;
    *out = lower(text);
    // curl allocated the text, so curl_free() must release it, after lower() has copied it.
    curl_free(text);
  }
  return parts;
}

bool isLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "[::1]") return true;
  // 127.0.0.0/8 written as a dotted quad.
  if (host.rfind("127.", 0) != 0) return false;
  int dots = 0;
  for (char c : host) {
    if (c == '.') ++dots;
    else if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return dots == 3;
}

// What the callbacks share with perform().
struct Transfer {
  const HttpRequest* request = nullptr;
  std::string body;
  size_t bodySent = 0;
  bool tooLarge = false;
  bool stopped = false;

  // A refusal sticks: once `stopped` is set, a later true from `proceed` cannot revive the
  // transfer.
  bool mayGoOn() {
    if (request->proceed && !request->proceed()) stopped = true;
    return !stopped;
  }
};

size_t onWrite(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Checked before appending, so the body never exceeds the limit: with 1,000 bytes allowed and
  // 900 held, a chunk of 100 fits and one of 101 ends the transfer. Returning a count other than n
  // makes curl fail.
  if (t->body.size() + n > t->request->maxResponseBytes) {
    t->tooLarge = true;
    return 0;
  }
  t->body.append(data, n);
  return n;
}

size_t onRead(char* buffer, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  if (!t->mayGoOn()) return CURL_READFUNC_ABORT;
  const std::string& out = t->request->body;
  // Once bodySent reaches the body's size, n is 0, which curl reads as the end of the body.
  const size_t n = std::min(size * count, out.size() - t->bodySent);
  std::memcpy(buffer, out.data() + t->bodySent, n);
  t->bodySent += n;
  return n;
}

// curl calls this even while no data moves, so a stalled request can still be stopped; nonzero
// aborts it.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->mayGoOn() ? 0 : 1;
}

void setCommonOptions(CURL* curl, const HttpRequest& request, Transfer& transfer, char* errorText) {
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  // Keeps curl from using signals for timeouts, which would be unsafe with several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onWrite);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  // Progress callbacks are off by default; without this onProgress would never run.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  if (HttpClient::isLoopbackUrl(request.url)) curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
}

}  // namespace

bool HttpClient::isLoopbackUrl(const std::string& url) {
  const auto parts = splitUrl(url);
  return parts && isLoopbackHost(parts->host);
}

bool HttpClient::isAllowedUrl(const std::string& url) {
  const auto parts = splitUrl(url);
  if (!parts || parts->host.empty()) return false;
  return parts->scheme == "https" || (parts->scheme == "http" && isLoopbackHost(parts->host));
}

HttpResponse HttpClient::perform(const HttpRequest& request) {
  MainThreadWatch::note("HTTP " + request.method + " " + request.url);
  HttpResponse response;
  const bool post = request.method == "POST";
  if ((!post && request.method != "GET") || !isAllowedUrl(request.url)) {
    response.refused = true;
    response.error = "address or method not allowed";
    return response;
  }
  // curl keeps pointers to this object and to the request, so both must stay alive until the
  // transfer ends.
  Transfer transfer;
  transfer.request = &request;
  if (!transfer.mayGoOn()) {
    response.stopped = true;
    response.error = "stopped";
    return response;
  }
  globalInitOnce();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    response.error = "no transfer handle";
    return response;
  }
  char errorText[CURL_ERROR_SIZE] = {};
  setCommonOptions(curl.get(), request, transfer, errorText);
  // An empty "Expect:" keeps curl from waiting for a 100-continue.
  curl_slist* headers = curl_slist_append(nullptr, "Expect:");
  if (post && !request.contentType.empty()) {
    headers = curl_slist_append(headers, ("Content-Type: " + request.contentType).c_str());
  }
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, curl_slist_free_all);
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headerList.get());
  if (post) {
    curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
    // Tells curl the length in advance; onRead then supplies the bytes, so the body is not copied
    // into the handle.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, onRead);
    curl_easy_setopt(curl.get(), CURLOPT_READDATA, &transfer);
  }
  const CURLcode code = curl_easy_perform(curl.get());
  response.stopped = transfer.stopped;
  if (code != CURLE_OK) {
    // The specific causes come first, because curl itself would report just a failed write or an
    // aborted callback. A partial body is not passed on.
    response.error = transfer.tooLarge ? "answer too large"
                     : transfer.stopped ? "stopped"
                     : errorText[0] ? errorText
                                    : curl_easy_strerror(code);
    return response;
  }
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &response.status);
  // An HTTP error status such as 404 also gets here, since curl counts it as a successful
  // transfer.
  response.completed = true;
  response.body = std::move(transfer.body);
  return response;
}

HttpClient& HttpClient::shared() {
  // The caller of setShared() keeps ownership; the built-in client is a static that remains
  // available as the fallback.
  static HttpClient real;
  HttpClient* client = installed.load();
  return client ? *client : real;
}

void HttpClient::setShared(HttpClient* client) { installed.store(client); }

}  // namespace vc
