// Config: the application's file-based settings, kept in "QMXconfig.ini"
// (pretty-printed JSON, UTF-8) in the console user's Preferences folder
// (vc::Paths::preferencesFolder()).
//
// InitEnv sets the defaults, then reads the file, or writes it with the
// defaults when it is missing or blank (or holds an empty object). A member
// the file lacks, or holds as something other than a text, keeps its default,
// so the log path is never absent after InitEnv. Members the reader does not
// know are ignored.
//
// Console lines go to the system log (the daily log starts after InitEnv).
//
// Threads: sharedInstance() is safe from any thread. The settings are not
// locked: InitEnv runs once at start-up before other threads read them, and
// the setters are for the start-up thread too.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "FuncLayer/Config/LogConfig.h"

class Config {
 public:
  static constexpr const char* kFileName = "QMXconfig.ini";
  static constexpr const char* kLogFileName = "QMXlog.txt";
  // Member names are the file's own.
  static constexpr const char* kLogPathKey = "日志文件路径";
  static constexpr const char* kHomeLinkKey = "home链接";
  static constexpr const char* kAboutLinkKey = "about链接";
  static constexpr const char* kCheckUpdatesLinkKey = "检查更新链接";

  static constexpr const char* kDefaultHomeLink = "https://www.tarnwick.com/url_take_surveyo";
  static constexpr const char* kDefaultAboutLink = "https://www.tarnwick.com";
  static constexpr const char* kDefaultCheckUpdatesLink = "https://update.tarnwick.com/update/pellgrue/update.ini";

  Config() = default;
  Config(const Config&) = delete;  // one holder of the settings per owner
  Config& operator=(const Config&) = delete;
  static Config& sharedInstance();

  // True when the file was read, or written with the defaults. False when it
  // exists but is not JSON (it is then left as it is; the defaults stay in
  // force) or when it could not be written.
  bool InitEnv();
  bool LoadConfig();
  bool SaveConfig();

  static std::optional<std::string> getUserHomeDirectory();
  const LogConfig& GetLogConfig() const { return _logConfig; }
  const std::optional<std::string>& GetHomeLink() const { return _homeLink; }
  const std::optional<std::string>& GetAboutLink() const { return _aboutLink; }
  const std::optional<std::string>& GetCheckUpdatesLink() const { return _checkUpdatesLink; }
  // In memory only; the file is not rewritten.
  void SetHomeLink(std::optional<std::string> link) { _homeLink = std::move(link); }
  void SetAboutLink(std::optional<std::string> link) { _aboutLink = std::move(link); }
  void SetCheckUpdatesLink(std::optional<std::string> link) { _checkUpdatesLink = std::move(link); }
  const std::string& filePath() const { return _filePath; }

  // Compact JSON of an object; nothing for an absent or empty one.
  static std::optional<std::string> jsonStringWithDictionary(const std::optional<nlohmann::json>& dictionary);
  // The JSON value of a text; nothing for an absent or empty text or one that
  // does not parse (then a console line).
  static std::optional<nlohmann::json> jsonDictWithString(const std::optional<std::string>& text);

 private:
  void setDefaults();
  void takeMembers(const nlohmann::json& object);

  std::string _filePath;
  LogConfig _logConfig;
  std::optional<std::string> _homeLink;
  std::optional<std::string> _aboutLink;
  std::optional<std::string> _checkUpdatesLink;
};
