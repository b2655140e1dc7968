/*
 * Keeps the log path and three links in a JSON settings file. InitEnv() is the entry: it fills in
 * the defaults and the file path, then writes a new file or loads the existing one over those
 * defaults. LoadConfig() and SaveConfig() both depend on that path, so the defaults must be set
 * first. A blank file or an empty object is replaced by the current settings, while unreadable
 * content is left alone. Two separate helpers convert between JSON values and text.
 */
#include "FuncLayer/Config/Config.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "FuncLayer/LibDevMan/TwkCoreService.h"
#include "Platform/AtomicFile.h"
#include "Platform/Paths.h"
#include "Platform/SystemLog.h"

namespace {

constexpr uint64_t kMaxFileBytes = 1 << 20;  // a settings file, never more

bool isBlank(const std::string& text) {
  // An empty text counts as blank too. The unsigned char matters, as isspace() is undefined for
  // negative values.
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// A member the file holds as a text; anything else keeps the current value.
void takeText(const nlohmann::json& object, const char* key, std::optional<std::string>& setting) {
  const auto it = object.find(key);
  if (it != object.end() && it->is_string()) setting = it->get<std::string>();
}

}  // namespace

Config& Config::sharedInstance() {
  static Config instance;
  return instance;
}

std::optional<std::string> Config::getUserHomeDirectory() { return TwkCoreService::getUserHomeDirPath(); }

void Config::setDefaults() {
  _filePath = vc::Paths::preferencesFolder() + "/" + kFileName;
  _logConfig = LogConfig();
  _logConfig.logPath = vc::Paths::logsFolder() + "/" + kLogFileName;
  _homeLink = kDefaultHomeLink;
  _aboutLink = kDefaultAboutLink;
  _checkUpdatesLink = kDefaultCheckUpdatesLink;
}

bool Config::InitEnv() {
  setDefaults();
  if (!fileExists(_filePath)) return SaveConfig();
  vc::SystemLog::write("文件存在");
  return LoadConfig();
}

bool Config::LoadConfig() {
  const auto text = vc::AtomicFile::read(_filePath, kMaxFileBytes);
  if (!text) return false;
  if (isBlank(*text)) return SaveConfig();
  // With exceptions off, a syntax error yields a discarded value, which is neither array nor
  // object and so ends in the false return below.
  const nlohmann::json value = nlohmann::json::parse(*text, nullptr, false);
  // An array counts as loaded, but nothing is taken from it and the current settings stay.
  if (value.is_array()) return true;
  if (!value.is_object()) return false;  // not JSON: left for the user to mend
  if (value.empty()) return SaveConfig();
  takeMembers(value);
  return true;
}

// An empty log path would put the log files in the working folder.
void Config::takeMembers(const nlohmann::json& object) {
  // Works on a copy so that an empty text can be refused; the links below accept an empty text.
  std::optional<std::string> logPath = _logConfig.logPath;
  takeText(object, kLogPathKey, logPath);
  if (logPath && !logPath->empty()) _logConfig.logPath = logPath;
  takeText(object, kHomeLinkKey, _homeLink);
  takeText(object, kAboutLinkKey, _aboutLink);
  takeText(object, kCheckUpdatesLinkKey, _checkUpdatesLink);
}

bool Config::SaveConfig() {
  // Built from the settings alone, so other members in the file are not carried over.
  nlohmann::json object = nlohmann::json::object();
  if (_logConfig.logPath) object[kLogPathKey] = *_logConfig.logPath;
  if (_homeLink) object[kHomeLinkKey] = *_homeLink;
  if (_aboutLink) object[kAboutLinkKey] = *_aboutLink;
  if (_checkUpdatesLink) object[kCheckUpdatesLinkKey] = *_checkUpdatesLink;
  std::string text;
  try {
    // Throws on text that is not UTF-8. This happens before the file is touched, so the old file
    // survives.
    text = object.dump(2);
  } catch (const nlohmann::json::exception&) {
    return false;  // a setting that is not UTF-8
  }
  const size_t slash = _filePath.rfind('/');
  // For "/a/b/c.json" this makes "/a/b"; a file directly under the root needs no folder.
  if (slash != std::string::npos && slash > 0) vc::Paths::makeFolders(_filePath.substr(0, slash));
  const bool saved = vc::AtomicFile::write(_filePath, text);
  vc::SystemLog::write((saved ? "String saved to file at path: " : "Error saving string to file at path: ") +
                       _filePath);
  return saved;
}

std::optional<std::string> Config::jsonStringWithDictionary(const std::optional<nlohmann::json>& dictionary) {
  // An absent value, a non-object and an empty object all give no text.
  if (!dictionary || !dictionary->is_object() || dictionary->empty()) return std::nullopt;
  try {
    return dictionary->dump();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

std::optional<nlohmann::json> Config::jsonDictWithString(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  try {
    // Returns whatever JSON value the text holds, so "[1]" gives an array; check the type before
    // using it as an object.
    return nlohmann::json::parse(*text);
  } catch (const nlohmann::json::parse_error& error) {
    vc::SystemLog::write(std::string("json解析失败：") + error.what());
    return std::nullopt;
  }
}
