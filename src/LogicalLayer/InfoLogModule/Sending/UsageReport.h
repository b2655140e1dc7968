// UsageReport: one usage-report record as it leaves the application.
#pragma once

#include <cstdint>
#include <string>

struct UsageReport {
  std::string page;       // area of the application, e.g. "Home"
  std::string activity;   // the event, e.g. "Click_TabClone"
  std::string attribute;  // details: JSON text, a plain word, or empty
  std::string source;     // empty for every report of the application
  uint64_t time = 0;      // seconds since the Unix epoch, when it was handed over

  // One compact JSON object with the five fields; text that is not UTF-8 is
  // replaced, never refused.
  std::string toJson() const;
};
