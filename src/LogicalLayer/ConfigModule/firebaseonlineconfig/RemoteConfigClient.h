// RemoteConfigClient: the application's remote-configuration library.
//
// It reads one JSON object from its source (an https address, or the
// absolute path of a file) and answers queries from it. Members are the keys
// the client asks for; a value is a text, a number, a yes/no, any JSON value
// (for the "json_" keys), or, for keys asked with a language, an object of
// texts per language name with an optional "default":
//
//   { "url_home": { "English": "https://…/en/", "default": "https://…/" },
//     "url_check_update": "https://…/qmx_update.ini",
//     "json_macoscreator_blacklist": [ { "Version": "14.2", … } ] }
//
// Files in the data folder: "firebasefetch" is the last good configuration
// (written after every successful fetch, read by init, so values survive a
// restart without network); "google-services.json" names the source and
// exists only while one is configured. A fetch that fails in any way (no
// answer, an HTTP error, text that is not a JSON object) changes nothing.
//
// Threads: see IFireBaseConfig. The values are guarded by one mutex that is
// never held while reading the source or writing files.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "LogicalLayer/ConfigModule/firebaseonlineconfig/include/IFireBaseConfig.h"
#include "Platform/HttpClient.h"

class RemoteConfigClient : public IFireBaseConfig {
 public:
  static constexpr const char* kCacheFileName = "firebasefetch";
  static constexpr const char* kSettingsFileName = "google-services.json";

  struct Options {
    std::string source;              // empty: none; fetch() then fails
    vc::HttpClient* http = nullptr;  // null: vc::HttpClient::shared()
    std::chrono::milliseconds timeout{15000};
    std::size_t maxBytes = 1 << 20;
  };

  explicit RemoteConfigClient(Options options);

  bool init(const char* dataFolder) override;
  int getString(const char* key, char* buffer, size_t bufferSize, const char* language) override;
  bool getLong(const char* key, int64_t* value, void* reserved) override;
  bool getBool(const char* key, uint8_t* value, void* reserved) override;
  bool fetch() override;
  void stop() override;

 private:
  std::optional<nlohmann::json> valueOf(const char* key) const;
  std::optional<std::string> readSource(std::string& why) const;
  bool writeSettingsFile(const std::string& folder) const;
  bool loadCache(const std::string& folder);

  const Options options_;
  std::atomic<bool> stopped_{false};
  mutable std::mutex m_;
  nlohmann::json values_ = nlohmann::json::object();  // guarded by m_
  std::string dataFolder_;                            // guarded by m_
};
