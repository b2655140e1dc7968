// LogConfig: the log settings of the configuration file.
#pragma once

#include <optional>
#include <string>

class LogConfig {
 public:
  std::optional<std::string> logPath;  // full path of the daily log ("<folder>/QMXlog.txt")
};
