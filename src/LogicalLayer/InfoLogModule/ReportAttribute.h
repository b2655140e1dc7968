// ReportAttribute: the attribute text of a usage report, built from keys and
// values in the order they are set, written as indented JSON (one key per
// line) with forward slashes escaped ("\/"). Texts that are not UTF-8 are
// replaced, never refused.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

class ReportAttribute {
 public:
  ReportAttribute& set(const std::string& key, const std::string& text);
  ReportAttribute& set(const std::string& key, const char* text) { return set(key, std::string(text)); }
  ReportAttribute& setNumber(const std::string& key, int64_t number);
  ReportAttribute& setJson(const std::string& key, nlohmann::ordered_json value);
  // The outcome of a long operation: "result" ("true"/"false"), "error"
  // (empty on success whatever `error` holds) and "time_used".
  ReportAttribute& setOutcome(bool success, const std::string& error, uint64_t startTime, uint64_t endTime);
  std::string text() const;

  static std::string json(const nlohmann::ordered_json& value);
  static const char* trueFalse(bool yes) { return yes ? "true" : "false"; }
  static std::string format(const char* pattern, unsigned long long value);
  // End minus start in whole seconds; an end before the start (a clock set
  // back) reads 0 rather than wrapping.
  static std::string timeUsed(uint64_t startTime, uint64_t endTime);

 private:
  nlohmann::ordered_json object_ = nlohmann::ordered_json::object();
};
