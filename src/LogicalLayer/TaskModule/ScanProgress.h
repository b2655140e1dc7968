// ScanProgress: counts the items of a space scan and turns the count into the
// progress value the interface sees (0 to 99; 100 is the end of the scan).
//
// Reports reach the sink at most once per interval, so a scan of millions of
// entries builds a path text only for the few items that are reported. The
// values handed to the sink never fall, even when several workers report.
//
// Threads: count(), due() and report() may be called from every worker at
// once. The sink runs on the reporting thread, without a lock of ours.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class ScanProgress {
 public:
  using Sink = std::function<void(int32_t value, const std::string& path)>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // Below the engine's own 100 ms gap, so a report is never held back twice.
  static constexpr std::chrono::milliseconds kInterval{50};

  explicit ScanProgress(Sink sink, Clock clock = {},
                        std::chrono::milliseconds interval = kInterval);

  // Counts `items` more items; returns the count reached.
  uint64_t count(uint64_t items = 1) {
    return count_.fetch_add(items, std::memory_order_relaxed) + items;
  }
  uint64_t counted() const { return count_.load(std::memory_order_relaxed); }
  // True when a report would go out now.
  bool due() const;
  // Reports the value of count `n` with `path`, unless another report went
  // out within the interval or a higher value already did.
  void report(uint64_t n, const std::string& path);

  // The progress value after `n` counted items: 25 at 10,000, 50 past
  // 100,000, 70 past 400,000, 90 past 1,000,000 and 99 past 10,000,000.
  static int32_t valueFor(uint64_t n);

 private:
  std::chrono::steady_clock::time_point now() const;

  Sink sink_;
  Clock clock_;
  std::chrono::nanoseconds interval_;
  std::atomic<uint64_t> count_{0};
  std::atomic<int64_t> nextDue_{INT64_MIN};  // steady time in ns; first report is due at once
  std::mutex m_;                             // guards lastValue_ and the write of nextDue_
  int32_t lastValue_ = -1;
};
