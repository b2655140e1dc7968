#include "DiskOperations/LibExFAT/Logger.h"

#include <sys/stat.h>

#include <ctime>

#include "Platform/Paths.h"

Logger& Logger::getInstance() {
  static Logger logger;
  return logger;
}

Logger::Logger() {
  const std::string folder = createLogDir();
  // Without a folder of its own the log is dropped, never written wherever
  // the process happens to run.
  if (folder.empty()) return;
  fileName_ = folder + "/Exfat.log";
  file_.open(fileName_, std::ios::app);
}

std::string Logger::createLogDir() {
  const std::string home = vc::Paths::consoleUserHome();
  struct stat info {};
  // ~/log only inside a home that exists: a missing home is not made here.
  if (stat(home.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    const std::string folder = home + "/log";
    if (vc::Paths::makeFolders(folder)) return folder;
  }
  const std::string fallback = vc::Paths::logsFolder();
  if (!fallback.empty() && vc::Paths::makeFolders(fallback)) return fallback;
  return {};
}

std::string Logger::getCurrentTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  char text[64];
  std::strftime(text, sizeof(text), "%Y-%m-%d %X", &local);
  return text;
}

const char* Logger::getLevelString(LogLevel level) {
  switch (level) {
    case LogLevel::DEBUG: return "DEBUG";
    case LogLevel::INFO: return "INFO";
    case LogLevel::ERROR: return "ERROR";
  }
  return "UNKNOWN";
}

void Logger::write(const char* function, int line, LogLevel level, const std::string& text) {
  std::lock_guard lock(mutex_);
  if (!file_.is_open()) return;
  file_ << getCurrentTime() << " [" << getLevelString(level) << "] " << function << ":" << line << " - " << text
        << "\n";
  file_.flush();
}
