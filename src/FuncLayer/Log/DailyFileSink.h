// DailyFileSink: an spdlog sink that writes one file per day.
//
// Files are named <base>_YYYY-MM-DD<ext> from the path given (the date is the
// local date when the file is opened) and are appended to, never truncated.
// A new file starts with the first line written at or after the next
// rotation point, 01:00 local time by default; older files stay.
//
// The clock is a capability: rotation and the time stamp of every line come
// from it, so tests can move a day forward without waiting. The folder of the
// files is made when missing.
//
// Threads: the spdlog base sink serialises every call under its mutex.
// Failures to open or write a file raise spdlog::spdlog_ex, which the logger
// catches; the sink never ends the process.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

#include <spdlog/sinks/base_sink.h>

class DailyFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // Opens today's file at once; throws spdlog::spdlog_ex when it cannot.
  DailyFileSink(std::string path, Clock clock, int rotationHour = 1, int rotationMinute = 0);
  ~DailyFileSink() override;

  // The file lines go to now.
  std::string filename();

  // "<base>_YYYY-MM-DD<ext>" for the local date of `when`.
  static std::string FileNameFor(const std::string& path, std::chrono::system_clock::time_point when);
  // The first rotation point after `when` (local time).
  static std::chrono::system_clock::time_point NextRotation(std::chrono::system_clock::time_point when, int hour,
                                                            int minute);

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override;

 private:
  void open(std::chrono::system_clock::time_point when);
  void close();

  const std::string path_;
  const Clock clock_;
  const int rotationHour_;
  const int rotationMinute_;
  // Guarded by the base sink's mutex_ (or owned by the constructor).
  std::FILE* file_ = nullptr;
  std::string filename_;
  std::chrono::system_clock::time_point nextRotation_;
};
