// DailyFileLog: the process-wide daily-rotated log file behind OcLog.
//
// Files are named <base>_YYYY-MM-DD<ext> beside the path given to Init; a new
// file starts at 01:00 local time; every line is flushed; the level is info.
// Thread safety: all members may be called from any thread once Init ran.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace spdlog {
class logger;
}

class DailyFileLog {
 public:
  static DailyFileLog& GetInstance();

  // Starts the log; false (and no log) when the file cannot be made.
  bool Init(const std::string& path);
  void Info(std::string_view text);
  void Warn(std::string_view text);
  void Error(std::string_view text);
  void Debug(std::string_view text);

 private:
  DailyFileLog() = default;
  std::shared_ptr<spdlog::logger> logger() const;

  mutable std::mutex m_;  // guards logger_
  std::shared_ptr<spdlog::logger> logger_;
};
