// OsInstallerHandlers: the callbacks through which the installer maker's
// downloader and writer report (progress, the end of a step, log lines and
// the installer application's bundle identifier), and the check the writer
// asks right before it erases the target. Any may be empty.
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
  // Why the run failed, in words meant for the user (a program root refused
  // to run, and why); only for such failures, right before `finished`.
  std::function<void(const std::string& reason)> failureReason;
  // 0 when the target may be erased now; else the finish code to end with.
  // Empty: no check.
  std::function<int64_t()> targetCheck;
};
