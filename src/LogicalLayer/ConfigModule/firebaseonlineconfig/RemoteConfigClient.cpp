/*
 * Holds one JSON object in memory and answers typed queries from it. init() loads the kept file
 * and then records the data folder; fetch() reads a local file or an HTTP source, replaces the
 * whole object and writes it back to the kept file. Queries go through valueOf(), which copies the
 * value out under the mutex, so conversion runs unlocked. A fetch() before init() still updates
 * the values, but nothing is written because the folder is empty.
 */
#include "LogicalLayer/ConfigModule/firebaseonlineconfig/RemoteConfigClient.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "LogicalLayer/ConfigModule/OnlineServicesSettings.h"
#include "Platform/AtomicFile.h"
#include "Platform/Paths.h"
#include "Platform/SystemLog.h"

namespace {

void log(const std::string& line) { vc::SystemLog::write("remote configuration: " + line); }

bool isFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The text a query gets from a value; with a language, a per-language object
// answers that language's text or its "default".
std::optional<std::string> textOf(const nlohmann::json& value, const char* language) {
  if (value.is_string()) return value.get<std::string>();
  if (language) {
    if (!value.is_object()) return std::nullopt;
    // The language's own text wins; a member that is missing or not a text falls through.
    // {"English": 5, "default": "x"} asked with "English" gives "x".
    for (const char* name : {language, "default"}) {
      const auto it = value.find(name);
      if (it != value.end() && it->is_string()) return it->get<std::string>();
    }
    return std::nullopt;
  }
  // Without a language, a JSON null counts as absent and other non-texts are serialised, so an
  // array comes back as compact JSON.
  if (value.is_null()) return std::nullopt;
  return value.dump();
}

}  // namespace

std::unique_ptr<IFireBaseConfig> create_config() {
  RemoteConfigClient::Options options;
  options.source = OnlineServicesSettings::load().remoteConfigSource;
  return std::make_unique<RemoteConfigClient>(std::move(options));
}

RemoteConfigClient::RemoteConfigClient(Options options) : options_(std::move(options)) {}

bool RemoteConfigClient::init(const char* dataFolder) {
  if (!dataFolder || !*dataFolder) return false;
  const std::string folder = dataFolder;
  if (!isFolder(folder) && !vc::Paths::makeFolders(folder)) return false;
  if (!writeSettingsFile(folder) || !loadCache(folder)) return false;
  // Taken only now because loadCache() locks the same non-recursive mutex; locking earlier would
  // deadlock.
  std::lock_guard lock(m_);
  dataFolder_ = folder;
  return true;
}

bool RemoteConfigClient::writeSettingsFile(const std::string& folder) const {
  const std::string path = folder + "/" + kSettingsFileName;
  // With no source the settings file must not exist, so one that is already missing counts as
  // success.
  if (options_.source.empty()) return ::unlink(path.c_str()) == 0 || errno == ENOENT;
  const nlohmann::json settings = {{"source", options_.source}};
  try {
    return vc::AtomicFile::write(path, settings.dump(2));
  } catch (const nlohmann::json::exception&) {
    return false;  // a source that is not UTF-8
  }
}

bool RemoteConfigClient::loadCache(const std::string& folder) {
  const std::string path = folder + "/" + kCacheFileName;
  // A first run writes an empty object, so a folder that cannot be written makes init() fail here.
  if (::access(path.c_str(), F_OK) != 0) return vc::AtomicFile::write(path, "{}\n");
  const auto text = vc::AtomicFile::read(path, options_.maxBytes);
  // Text that does not parse gives a discarded value instead of an exception, and an unreadable
  // file gives null; neither is an object, so both take the branch below.
  nlohmann::json cached = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  if (!cached.is_object()) {
    log("the kept configuration cannot be read; starting without values");
    return true;
  }
  std::lock_guard lock(m_);
  values_ = std::move(cached);
  return true;
}

std::optional<std::string> RemoteConfigClient::readSource(std::string& why) const {
  const std::string& source = options_.source;
  if (source.empty()) {
    why = "no source configured";
    return std::nullopt;
  }
  if (source.front() == '/') {
    auto text = vc::AtomicFile::read(source, options_.maxBytes);
    if (!text) why = "cannot read " + source;
    return text;
  }
  vc::HttpRequest request;
  request.url = source;
  request.timeout = options_.timeout;
  request.maxResponseBytes = options_.maxBytes;
  // The request reads stopped_ through this callback, which is how stop() reaches a fetch in
  // progress. The flag is never cleared, so later fetches fail too.
  request.proceed = [this] { return !stopped_; };
  vc::HttpClient& http = options_.http ? *options_.http : vc::HttpClient::shared();
  vc::HttpResponse response = http.perform(request);
  if (response.ok()) return std::move(response.body);
  why = response.completed ? "HTTP status " + std::to_string(response.status) : response.error;
  return std::nullopt;
}

void RemoteConfigClient::stop() { stopped_ = true; }

bool RemoteConfigClient::fetch() {
  std::string why = "stopped";
  const auto text = stopped_ ? std::nullopt : readSource(why);
  nlohmann::json document = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  if (text && !document.is_object()) why = "the answer is not a JSON object";
  if (!document.is_object()) {
    log("fetch failed (" + why + "); the last good configuration stays");
    return false;
  }
  std::string folder;
  {
    std::lock_guard lock(m_);
    // Copied, not moved, because the document is written to disk below, after the lock is
    // released.
    values_ = document;
    folder = dataFolder_;
  }
  // A failed write is only logged: the new values are already in force, so the fetch still
  // succeeds.
  if (!folder.empty() && !vc::AtomicFile::write(folder + "/" + kCacheFileName, document.dump(2))) {
    log("the fetched configuration could not be kept in " + folder);
  }
  return true;
}

std::optional<nlohmann::json> RemoteConfigClient::valueOf(const char* key) const {
  if (!key) return std::nullopt;
  std::lock_guard lock(m_);
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return *it;
}

int RemoteConfigClient::getString(const char* key, char* buffer, size_t bufferSize, const char* language) {
  if (!buffer || bufferSize == 0) return 0;
  const auto value = valueOf(key);
  const auto text = value ? textOf(*value, language) : std::nullopt;
  if (!text) return 0;
  // Room for the NUL is required: a 5-byte text needs a buffer of 6 and returns 6. The INT_MAX
  // bound keeps that size plus one within int.
  if (text->size() >= bufferSize || text->size() >= static_cast<size_t>(INT_MAX)) {
    log(std::string("value of ") + key + " is longer than the caller's buffer; treated as absent");
    return 0;
  }
  std::memcpy(buffer, text->data(), text->size());
  buffer[text->size()] = '\0';
  return static_cast<int>(text->size()) + 1;
}

bool RemoteConfigClient::getLong(const char* key, int64_t* value, void*) {
  const auto found = valueOf(key);
  if (!value || !found || !found->is_number_integer()) return false;
  // Non-negative numbers are parsed as unsigned, so 9223372036854775808 passes the integer test
  // but would turn negative in int64_t.
  if (found->is_number_unsigned() && found->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return false;
  *value = found->get<int64_t>();
  return true;
}

bool RemoteConfigClient::getBool(const char* key, uint8_t* value, void*) {
  const auto found = valueOf(key);
  if (!value || !found || !found->is_boolean()) return false;
  *value = found->get<bool>() ? 1 : 0;
  return true;
}
