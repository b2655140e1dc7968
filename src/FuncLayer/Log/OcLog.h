// OcLog: the logging facade of every layer below the interface.
//
// Writes through the singleton DailyFileLog into the daily log file. Never
// throws and never fails its caller; lines written before InitLog are
// dropped. Callable from any thread.
#pragma once

#include <string>
#include <string_view>

class OcLog {
 public:
  static void InitLog(const std::string& path);
  static void Info(std::string_view message);
  static void Error(std::string_view message);
  static void Warn(std::string_view message);
  static void Debug(std::string_view message);
};
