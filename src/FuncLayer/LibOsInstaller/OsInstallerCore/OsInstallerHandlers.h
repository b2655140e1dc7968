// OsInstallerHandlers: the callbacks through which the installer maker's
// downloader and writer report (progress, the end of a step, log lines and
// the installer application's bundle identifier). Any may be empty.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct OsInstallerHandlers {
  std::function<void(int32_t stage, double percent)> progress;
  std::function<void(int32_t stage, int64_t code, const std::optional<std::string>& info)> finished;
  std::function<void(const std::string& text)> log;
  std::function<void(const std::string& bundleId)> bundleId;
};
