// SmartTool: one run of the SMART tool, started directly (no shell) with the
// tools' environment, standard output and standard error on one pipe, and a
// time limit that ends the tool's whole process group.
//
// Any thread; nothing is kept between runs.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct SmartToolAnswer {
  enum class Status {
    Answered,    // the tool ran to its end (whatever its exit status)
    NotStarted,  // the program could not be started
    TimedOut,    // the time limit ended it
  };
  Status status = Status::NotStarted;
  int exitStatus = -1;
  std::string text;  // what it printed (empty when it printed nothing)
};

class SmartTool {
 public:
  static SmartToolAnswer run(const std::string& program, const std::vector<std::string>& arguments,
                             std::chrono::milliseconds limit);
};
