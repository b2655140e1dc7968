// SystemLog: the platform's system log (distinct from the application's daily
// log). Lines go to standard error with a "volcraft: " prefix, or to a capture
// sink installed by a test.
//
// Threads: write() may be called from any thread; each line reaches standard
// error in one write, so lines of different threads never interleave.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vc::SystemLog {

void write(std::string_view line);

// Replaces the destination for as long as the returned guard lives. Guards
// nest when destroyed in reverse order: destroying one restores the
// destination that was in force before it.
// lines() and contains() may be called while other threads write.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  std::vector<std::string> lines() const;
  bool contains(std::string_view text) const;  // some line contains `text`

  struct Sink;

 private:
  std::shared_ptr<Sink> sink_;
  std::shared_ptr<Sink> previous_;
};

}  // namespace vc::SystemLog
