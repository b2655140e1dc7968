// OnlineServicesSettings: where the online services send to and read from.
//
// Kept in "OnlineServices.json" in the Preferences folder
// (vc::Paths::preferencesFolder()); the application never writes it. With no
// file, or a member missing, nothing leaves the machine: no usage-report sink,
// no remote-configuration source. Example:
//
//   {
//     "usageReports": { "sink": "https", "url": "https://reports.example/v1" },
//     "remoteConfig": { "source": "https://config.example/volcraft.json" },
//     "updateCheck":  { "url": "https://update.example/qmx_update.ini" }
//   }
//
// "sink" is "none", "file" (one JSON object per line, appended to "file";
// default <Logs>/UsageReports.jsonl) or "https" (one POST per report to "url").
// A remote-configuration "source" is a web address or the absolute path of a
// JSON file. The update check asks its "url", else the remote value
// "check_update"; with neither it asks nobody.
//
// Threads: a plain value; load() may be called from any thread.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

struct OnlineServicesSettings {
  enum class ReportSink { None, JsonLines, Https };

  static constexpr const char* kFileName = "OnlineServices.json";
  static constexpr const char* kReportFileName = "UsageReports.jsonl";

  ReportSink reportSink = ReportSink::None;
  std::string reportFile;          // JsonLines: the file to append to
  std::string reportUrl;           // Https: the endpoint
  std::string remoteConfigSource;  // empty: none
  std::string updateUrl;           // empty: remote configuration decides

  static std::string defaultPath();
  // The settings of `path`; the defaults when it is missing or malformed
  // (then a system-log line says why).
  static OnlineServicesSettings load(const std::string& path = defaultPath());
  static OnlineServicesSettings fromJson(const nlohmann::json& object);
};
