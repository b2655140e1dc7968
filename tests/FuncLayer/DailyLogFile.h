// The daily log of one test: started in a folder of its own, stopped again
// when the test ends. text() is everything written to it so far.
#pragma once

#include <filesystem>
#include <string>

#include "FuncLayer/Log/OcLog.h"
#include "support/TempDir.h"

namespace vctest {

class DailyLogFile {
 public:
  DailyLogFile() { OcLog::InitLog(dir_ / "QMXlog.txt"); }
  ~DailyLogFile() { OcLog::InitLog(""); }
  DailyLogFile(const DailyLogFile&) = delete;
  DailyLogFile& operator=(const DailyLogFile&) = delete;

  std::string text() const {
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) all += readFile(entry.path().string());
    return all;
  }

 private:
  TempDir dir_;
};

}  // namespace vctest
