// TwkInfoLog: the one way out for every usage report of the application.
//
// sendAliyunLog hands one record (page, activity, attribute, source) to a new
// log client and has it sent. It returns at once: the report is delivered
// later from the background queue (UsageReportSender), which also decides
// whether reports are sent at all (settings, the user's switch).
//
// Threads: any thread; calls share nothing.
#pragma once

#include <string>

class TwkInfoLog {
 public:
  static void sendAliyunLog(const std::string& page, const std::string& activity, const std::string& attribute,
                            const std::string& source);
};
