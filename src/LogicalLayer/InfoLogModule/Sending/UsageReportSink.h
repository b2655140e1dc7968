// UsageReportSink: where the usage-report sender delivers one report.
//
// Sinks: JsonLinesReportSink (a local file) and HttpsReportSink (a web
// endpoint). With no sink nothing is sent at all (see UsageReportSender).
//
// Threads: the sender calls deliver() from its one worker thread.
#pragma once

#include <functional>

#include "LogicalLayer/InfoLogModule/Sending/UsageReport.h"

class UsageReportSink {
 public:
  enum class Result {
    Delivered,
    Retry,     // a passing failure (no answer, time limit, busy server): try again later
    Rejected,  // the endpoint refused the report itself: never try it again
  };

  virtual ~UsageReportSink() = default;
  // `proceed` is asked before any byte of the report leaves and while it is
  // being sent; once it says no the delivery stops (and answers Retry).
  virtual Result deliver(const UsageReport& report, const std::function<bool()>& proceed) = 0;
};
