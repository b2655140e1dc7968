/*
 * Writes formatted log lines to a file named after the current day and moves to a new file once
 * the clock reaches a set time. The constructor opens the first file, and open works out
 * nextRotation_ along with each file it opens. sink_it_ compares a line's time with that value and
 * reopens before writing. File name, rotation and time stamp all come from clock_, so a
 * substituted clock governs them together.
 */
#include "FuncLayer/Log/DailyFileSink.h"

#include <ctime>
#include <filesystem>

#include <fmt/format.h>
#include <spdlog/common.h>
#include <spdlog/details/file_helper.h>

#include "Platform/Paths.h"

namespace {

std::tm localTm(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return tm;
}

}  // namespace

DailyFileSink::DailyFileSink(std::string path, Clock clock, int rotationHour, int rotationMinute)
    : path_(std::move(path)),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })),
      rotationHour_(rotationHour),
      rotationMinute_(rotationMinute) {
  if (rotationHour < 0 || rotationHour > 23 || rotationMinute < 0 || rotationMinute > 59) {
    spdlog::throw_spdlog_ex("DailyFileSink: invalid rotation time");
  }
  open(clock_());
}

DailyFileSink::~DailyFileSink() { close(); }

std::string DailyFileSink::filename() {
  std::lock_guard lock(mutex_);
  return filename_;
}

std::string DailyFileSink::FileNameFor(const std::string& path, std::chrono::system_clock::time_point when) {
  const auto [base, ext] = spdlog::details::file_helper::split_by_extension(path);
  const std::tm tm = localTm(when);
  return fmt::format("{}_{:04d}-{:02d}-{:02d}{}", base, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, ext);
}

// Stepping the calendar day (not adding 24 hours) keeps 01:00 right across
// daylight-saving changes.
std::chrono::system_clock::time_point DailyFileSink::NextRotation(std::chrono::system_clock::time_point when,
                                                                  int hour, int minute) {
  std::tm tm = localTm(when);
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = 0;
  // Makes mktime work out daylight saving for the new time instead of reusing the flag that held
  // at the old one.
  tm.tm_isdst = -1;
  // mktime normalizes the struct it is given, so the first attempt works on a copy and tm stays as
  // set for the next day's.
  std::tm today = tm;
  auto point = std::chrono::system_clock::from_time_t(std::mktime(&today));
  // With 01:00 set, 00:30 gives today's 01:00, while 01:00 sharp gives tomorrow's, so a rotation
  // does not yield its own moment again.
  if (point > when) return point;
  tm.tm_mday += 1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

void DailyFileSink::open(std::chrono::system_clock::time_point when) {
  const std::string name = FileNameFor(path_, when);
  const std::string folder = std::filesystem::path(name).parent_path().string();
  if (!folder.empty()) vc::Paths::makeFolders(folder);
  std::FILE* file = std::fopen(name.c_str(), "ab");
  if (!file) spdlog::throw_spdlog_ex("DailyFileSink: cannot open " + name, errno);
  // The old file is closed only once the new one is open, so a failed open leaves file_ and
  // nextRotation_ as they were.
  close();
  file_ = file;
  filename_ = name;
  nextRotation_ = NextRotation(when, rotationHour_, rotationMinute_);
}

void DailyFileSink::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void DailyFileSink::sink_it_(const spdlog::details::log_msg& msg) {
  spdlog::details::log_msg stamped = msg;
  stamped.time = clock_();
  if (stamped.time >= nextRotation_) {
    try {
      open(stamped.time);
    } catch (const spdlog::spdlog_ex&) {
      // nextRotation_ is still in the past here, so the next line tries the rotation again.
      if (!file_) throw;  // keep yesterday's file rather than lose the line
    }
  }
  spdlog::memory_buf_t formatted;
  formatter_->format(stamped, formatted);
  if (std::fwrite(formatted.data(), 1, formatted.size(), file_) != formatted.size()) {
    spdlog::throw_spdlog_ex("DailyFileSink: cannot write " + filename_, errno);
  }
}

void DailyFileSink::flush_() {
  if (file_) std::fflush(file_);
}
