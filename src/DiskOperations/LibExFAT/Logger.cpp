#include "DiskOperations/LibExFAT/Logger.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <iostream>

#include "Platform/Paths.h"

Logger& Logger::getInstance() {
  static Logger logger;
  return logger;
}

Logger::Logger() {
  const std::string folder = createLogDir();
  fileName_ = folder.empty() ? "Exfat.log" : folder + "/Exfat.log";
  file_.open(fileName_, std::ios::app);
  if (!file_.is_open()) std::cerr << "Failed to open log file: \"" << fileName_ << "\"" << std::endl;
}

std::string Logger::createLogDir() {
  std::string home = vc::Paths::consoleUserHome();
  if (home.empty()) {
    if (const passwd* entry = getpwuid(getuid())) home = entry->pw_dir;
  }
  const std::string folder = home + "/log";
  struct stat info {};
  if (stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::cout << "Directory already exists: \"" << folder << "\"" << std::endl;
    return folder;
  }
  if (mkdir(folder.c_str(), 0755) == 0) {
    std::cout << "Directory created: \"" << folder << "\"" << std::endl;
    return folder;
  }
  std::cerr << "Failed to create directory: \"" << folder << "\"" << std::endl;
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
