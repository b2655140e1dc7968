#include "LogicalLayer/ConfigModule/OnlineServicesSettings.h"

#include <nlohmann/json.hpp>

#include "Platform/AtomicFile.h"
#include "Platform/Paths.h"
#include "Platform/SystemLog.h"

namespace {

constexpr uint64_t kMaxFileBytes = 64 * 1024;

std::string textAt(const nlohmann::json& object, const char* section, const char* key) {
  const auto s = object.find(section);
  if (s == object.end() || !s->is_object()) return {};
  const auto v = s->find(key);
  return v != s->end() && v->is_string() ? v->get<std::string>() : std::string();
}

}  // namespace

std::string OnlineServicesSettings::defaultPath() {
  return vc::Paths::preferencesFolder() + "/" + kFileName;
}

OnlineServicesSettings OnlineServicesSettings::fromJson(const nlohmann::json& object) {
  OnlineServicesSettings settings;
  if (!object.is_object()) return settings;
  const std::string sink = textAt(object, "usageReports", "sink");
  settings.reportFile = textAt(object, "usageReports", "file");
  settings.reportUrl = textAt(object, "usageReports", "url");
  if (sink == "file") {
    settings.reportSink = ReportSink::JsonLines;
    if (settings.reportFile.empty()) settings.reportFile = vc::Paths::logsFolder() + "/" + kReportFileName;
  } else if (sink == "https" && !settings.reportUrl.empty()) {
    settings.reportSink = ReportSink::Https;
  }
  settings.remoteConfigSource = textAt(object, "remoteConfig", "source");
  settings.updateUrl = textAt(object, "updateCheck", "url");
  return settings;
}

OnlineServicesSettings OnlineServicesSettings::load(const std::string& path) {
  const auto text = vc::AtomicFile::read(path, kMaxFileBytes);
  if (!text) return {};
  const nlohmann::json object = nlohmann::json::parse(*text, nullptr, false);
  if (!object.is_object()) {
    vc::SystemLog::write("online services: settings file is not a JSON object, nothing is sent: " + path);
    return {};
  }
  return fromJson(object);
}
