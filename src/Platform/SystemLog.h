// SystemLog: the platform's system log (distinct from the application's daily
// log). Lines go to standard error with a "volcraft:" prefix, or to a capture
// sink installed by a test.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vc::SystemLog {

void write(std::string_view line);

// Replaces the destination for as long as the returned guard lives.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  std::vector<std::string> lines() const;
  bool contains(std::string_view text) const;  // some line contains `text`
};

}  // namespace vc::SystemLog
