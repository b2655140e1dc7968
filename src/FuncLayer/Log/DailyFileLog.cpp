/*
 * Holds one spdlog logger over a DailyFileSink and passes each line to it. Init builds a new
 * logger and swaps it in; the four level methods fetch the current one and hand it to write, which
 * drops the line when there is none and swallows exceptions.
 */
#include "FuncLayer/Log/DailyFileLog.h"

#include <spdlog/cfg/env.h>
#include <spdlog/spdlog.h>

namespace {

constexpr size_t kBacktraceDepth = 10;

std::shared_ptr<spdlog::logger> makeLogger(const std::string& path, DailyFileSink::Clock clock) {
  // SPDLOG_LEVEL reaches the library's registry only; the level set below wins.
  spdlog::cfg::load_env_levels();
  auto sink = std::make_shared<DailyFileSink>(path, std::move(clock));
  auto logger = std::make_shared<spdlog::logger>("daily", std::move(sink));
  logger->enable_backtrace(kBacktraceDepth);
  logger->set_level(spdlog::level::info);
  logger->set_error_handler([](const std::string&) {});  // a lost line must not reach the caller
  return logger;
}

void write(const std::shared_ptr<spdlog::logger>& log, spdlog::level::level_enum level, std::string_view text) {
  if (!log) return;
  try {
    log->log(level, spdlog::string_view_t(text.data(), text.size()));
    log->flush();
  } catch (...) {
  }
}

}  // namespace

DailyFileLog& DailyFileLog::GetInstance() {
  static DailyFileLog* instance = new DailyFileLog();  // never destroyed: lines may come until exit
  return *instance;
}

bool DailyFileLog::Init(const std::string& path, DailyFileSink::Clock clock) {
  if (path.empty()) return false;
  try {
    // Built outside the lock, so that opening the file does not hold up writers, and if it throws,
    // the logger in use stays in place.
    auto made = makeLogger(path, std::move(clock));
    std::lock_guard lock(m_);
    logger_ = std::move(made);
    return true;
  } catch (...) {
    return false;  // the application runs on without its log
  }
}

std::shared_ptr<spdlog::logger> DailyFileLog::logger() const {
  // The returned copy shares ownership, so a line being written keeps its logger alive while Init
  // replaces logger_.
  std::lock_guard lock(m_);
  return logger_;
}

void DailyFileLog::Info(std::string_view text) { write(logger(), spdlog::level::info, text); }
void DailyFileLog::Warn(std::string_view text) { write(logger(), spdlog::level::warn, text); }
void DailyFileLog::Error(std::string_view text) { write(logger(), spdlog::level::err, text); }
void DailyFileLog::Debug(std::string_view text) { write(logger(), spdlog::level::debug, text); }
