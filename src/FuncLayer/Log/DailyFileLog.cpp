#include "FuncLayer/Log/DailyFileLog.h"

#include <spdlog/cfg/env.h>
#include <spdlog/sinks/daily_file_sink.h>
#include <spdlog/spdlog.h>

DailyFileLog& DailyFileLog::GetInstance() {
  static DailyFileLog* instance = new DailyFileLog();  // never destroyed: loggers run until exit
  return *instance;
}

bool DailyFileLog::Init(const std::string& path) {
  try {
    spdlog::cfg::load_env_levels();
    spdlog::enable_backtrace(10);
    auto sink = std::make_shared<spdlog::sinks::daily_file_sink_mt>(path, 1, 0, false, 0);
    auto made = std::make_shared<spdlog::logger>("daily", sink);
    made->set_level(spdlog::level::info);
    std::lock_guard lock(m_);
    logger_ = made;
    return true;
  } catch (const std::exception&) {
    return false;  // the application runs on without its log
  }
}

std::shared_ptr<spdlog::logger> DailyFileLog::logger() const {
  std::lock_guard lock(m_);
  return logger_;
}

namespace {
void write(const std::shared_ptr<spdlog::logger>& log, spdlog::level::level_enum level,
           std::string_view text) {
  if (!log) return;
  try {
    log->log(level, spdlog::string_view_t(text.data(), text.size()));
    log->flush();
  } catch (const std::exception&) {
  }
}
}  // namespace

void DailyFileLog::Info(std::string_view text) { write(logger(), spdlog::level::info, text); }
void DailyFileLog::Warn(std::string_view text) { write(logger(), spdlog::level::warn, text); }
void DailyFileLog::Error(std::string_view text) { write(logger(), spdlog::level::err, text); }
void DailyFileLog::Debug(std::string_view text) { write(logger(), spdlog::level::debug, text); }
