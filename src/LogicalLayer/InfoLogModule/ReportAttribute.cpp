/*
 * Collects keys and values in an ordered JSON object and writes it out as text on request. The
 * setters return the object itself, so calls can be chained up to text(), which leaves the content
 * unchanged.
 */
#include "LogicalLayer/InfoLogModule/ReportAttribute.h"

#include <cstdio>

ReportAttribute& ReportAttribute::set(const std::string& key, const std::string& text) {
  // Setting a key again replaces its value but keeps its first position.
  object_[key] = text;
  return *this;
}

ReportAttribute& ReportAttribute::setNumber(const std::string& key, int64_t number) {
  object_[key] = number;
  return *this;
}

ReportAttribute& ReportAttribute::setJson(const std::string& key, nlohmann::ordered_json value) {
  object_[key] = std::move(value);
  return *this;
}

ReportAttribute& ReportAttribute::setOutcome(bool success, const std::string& error, uint64_t startTime,
                                             uint64_t endTime) {
  set("result", trueFalse(success));
  set("error", success ? std::string() : error);
  return set("time_used", timeUsed(startTime, endTime));
}

std::string ReportAttribute::timeUsed(uint64_t startTime, uint64_t endTime) {
  // Compared before subtracting because unsigned values would wrap: 100 to 160 gives "60", 160 to
  // 100 gives "0".
  return std::to_string(endTime >= startTime ? endTime - startTime : 0);
}

std::string ReportAttribute::text() const { return json(object_); }

// Outside strings indented JSON holds no '/', so every one can be escaped.
std::string ReportAttribute::json(const nlohmann::ordered_json& value) {
  const std::string plain = value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  std::string out;
  out.reserve(plain.size());
  for (char c : plain) {
    // "/dev/disk2" becomes "\/dev\/disk2", which JSON parsers read back as the same text.
    if (c == '/') out += '\\';
    out += c;
  }
  return out;
}

// The pattern must hold exactly one conversion for unsigned long long, such as %llu; output beyond
// 63 characters is cut.
std::string ReportAttribute::format(const char* pattern, unsigned long long value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}
