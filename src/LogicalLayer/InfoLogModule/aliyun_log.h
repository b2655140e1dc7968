// aliyun_log: the usage-report log client. One object carries one report:
// made with page, source and activity, given its attribute text, then sent.
// send_and_clear() hands the report to the background sender
// (UsageReportSender::shared()) and returns at once; nothing waits for the
// network. The object keeps nothing of a report once it was sent.
//
// Threads: one object per thread; any number of objects at once.
#pragma once

#include "LogicalLayer/InfoLogModule/Sending/UsageReport.h"

class aliyun_log {
 public:
  // Null texts count as empty.
  aliyun_log(const char* page, const char* source, const char* activity);
  void add_josn_data(const char* data);
  void send_and_clear();

 private:
  UsageReport report_;
};
