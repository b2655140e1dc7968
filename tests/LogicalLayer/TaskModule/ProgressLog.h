// ProgressLog: the reports one task sends to the interface's progress
// callback, with a wait for the final one (100 or negative) that fails a
// broken test instead of hanging it. A test waits for the final value of
// every task it started before its log goes: tasks outlive the module.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "FuncLayer/Task/ITask.h"

namespace vctest {

class ProgressLog {
 public:
  struct Report {
    TASK_PROGRESSTYPE type;
    uint64_t taskId;
    int64_t value;
    uint32_t code;
    std::thread::id thread;  // where the callback ran
  };

  ITask::UiCallback callback() {
    return [this](TASK_PROGRESSTYPE type, uint64_t taskId, int64_t value, uint32_t code) {
      std::lock_guard lock(m_);
      reports_.push_back({type, taskId, value, code, std::this_thread::get_id()});
      cv_.notify_all();
    };
  }

  // The final value, or 0 when none came within the bound.
  int64_t waitFinal(std::chrono::seconds bound = std::chrono::seconds(60)) {
    std::unique_lock lock(m_);
    cv_.wait_for(lock, bound, [&] { return finalsLocked() > 0; });
    for (const auto& r : reports_) {
      if (r.value == 100 || r.value < 0) return r.value;
    }
    return 0;
  }

  // True once `count` final values came (from as many tasks).
  bool waitFinals(int count, std::chrono::seconds bound = std::chrono::seconds(60)) {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, bound, [&] { return finalsLocked() >= count; });
  }

  std::vector<Report> reports() const {
    std::lock_guard lock(m_);
    return reports_;
  }
  int finals() const {
    std::lock_guard lock(m_);
    return finalsLocked();
  }

 private:
  int finalsLocked() const {
    int n = 0;
    for (const auto& r : reports_) n += (r.value == 100 || r.value < 0);
    return n;
  }

  mutable std::mutex m_;
  std::condition_variable cv_;
  std::vector<Report> reports_;
};

}  // namespace vctest
