// ConsoleLog: lines on standard output (not the application log).
#pragma once

#include <QString>

class ConsoleLog {
 public:
  static void error(const QString& message);  // "Error: " and the message
  static void info(const QString& message);   // the message as it is
};
