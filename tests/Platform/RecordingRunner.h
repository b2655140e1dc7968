// A ProcessRunner that starts nothing: it records every spec and answers
// `reply`. With hold() set, run() waits until release(), so a caller's
// behaviour towards a long-running child can be seen.
#pragma once

#include <condition_variable>
#include <mutex>
#include <vector>

#include "Platform/ProcessRunner.h"

namespace vctest {

class RecordingRunner : public vc::ProcessRunner {
 public:
  vc::ProcessResult run(const vc::ProcessSpec& spec) override {
    std::unique_lock lock(mutex_);
    specs_.push_back(spec);
    changed_.wait(lock, [this] { return !held_; });
    ++finished_;
    changed_.notify_all();
    return reply;
  }

  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    changed_.notify_all();
  }
  void waitUntilFinished(size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return finished_ >= count; });
  }
  std::vector<vc::ProcessSpec> specs() const {
    std::lock_guard lock(mutex_);
    return specs_;
  }

  vc::ProcessResult reply{true, {}, 0, 0, false, {}, {}};  // set before use

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<vc::ProcessSpec> specs_;  // guarded by mutex_
  bool held_ = false;                   // guarded by mutex_
  size_t finished_ = 0;                 // guarded by mutex_
};

}  // namespace vctest
