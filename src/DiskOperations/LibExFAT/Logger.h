// Logger: the converter's own log, "Exfat.log" in the folder "log" of the
// user's home, appended to and flushed line by line. When that folder cannot
// be made (no such home) the log goes to the application's log folder; it
// never lands in the current folder and nothing is printed.
//
// A line reads "<local time> [LEVEL] function:line - " and the values
// written one after the other. Lines below the level (INFO at start) are
// dropped; when the folder or the file cannot be made the lines are dropped
// too and the caller never notices. Created thread-safely on first use; log
// takes a lock of its own, so lines of two threads never mix.
#pragma once

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

enum class LogLevel : int { DEBUG = 0, INFO = 1, ERROR = 2 };

class Logger {
 public:
  static Logger& getInstance();

  template <class... Values>
  void log(const char* function, int line, LogLevel level, const Values&... values) {
    if (static_cast<int>(level) < static_cast<int>(level_)) return;
    std::ostringstream text;
    (text << ... << values);
    write(function, line, level, text.str());
  }

  // The folder the log goes into, made when missing; empty when none can be.
  static std::string createLogDir();
  static std::string getCurrentTime();
  static const char* getLevelString(LogLevel level);
  const std::string& fileName() const { return fileName_; }

 private:
  Logger();
  void write(const char* function, int line, LogLevel level, const std::string& text);

  LogLevel level_ = LogLevel::INFO;
  std::mutex mutex_;
  std::ofstream file_;
  std::string fileName_;
};

#define EXFAT_LOG(level, ...) Logger::getInstance().log(__func__, __LINE__, LogLevel::level, __VA_ARGS__)

// Values written one after the other, as a log line writes them.
template <class... Values>
std::string ExfatWords(const Values&... values) {
  std::ostringstream text;
  (text << ... << values);
  return text.str();
}

// A refusal of the volume: logged, and handed in the same words to the
// bridge (a CCallBackOperate*), whose task shows them to the user.
#define EXFAT_REFUSE(bridge, ...)                            \
  do {                                                       \
    const std::string exfatWords_ = ExfatWords(__VA_ARGS__); \
    EXFAT_LOG(ERROR, exfatWords_);                           \
    (bridge)->SetRefusal(exfatWords_);                       \
  } while (0)
