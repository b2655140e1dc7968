// DailyFileLog: the process-wide daily-rotated log file behind OcLog.
//
// Init makes the logger "daily" over a DailyFileSink: files named
// <base>_YYYY-MM-DD<ext> beside the path given, a new file at 01:00 local
// time, existing files appended to, every line flushed, level info whatever
// SPDLOG_LEVEL says (debug lines are never written), the last 10 messages
// kept as a backtrace.
//
// Nothing here throws into a caller. A log that cannot be started (no path,
// a folder or file that cannot be made) is simply not started: lines written
// before a successful Init are dropped, and the application runs on.
//
// Threads: every member may be called from any thread, also while another
// thread runs Init. GetInstance() is the process's log; tests may construct
// their own.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "FuncLayer/Log/DailyFileSink.h"

namespace spdlog {
class logger;
}

class DailyFileLog {
 public:
  DailyFileLog() = default;
  static DailyFileLog& GetInstance();

  // Starts (or restarts) the log at `path`; false when it cannot be started.
  // `clock` null: the system clock.
  bool Init(const std::string& path, DailyFileSink::Clock clock = nullptr);
  void Info(std::string_view text);
  void Warn(std::string_view text);
  void Error(std::string_view text);
  void Debug(std::string_view text);

 private:
  std::shared_ptr<spdlog::logger> logger() const;

  mutable std::mutex m_;  // guards logger_
  std::shared_ptr<spdlog::logger> logger_;
};
