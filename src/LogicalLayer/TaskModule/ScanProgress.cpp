/*
 * Throttles and scales progress reports: due is a cheap check without the lock, and report decides
 * again under the lock before it calls the sink.
 */
#include "LogicalLayer/TaskModule/ScanProgress.h"

ScanProgress::ScanProgress(Sink sink, Clock clock, std::chrono::milliseconds interval)
    : sink_(std::move(sink)), clock_(std::move(clock)), interval_(interval) {}

std::chrono::steady_clock::time_point ScanProgress::now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

bool ScanProgress::due() const {
  return now().time_since_epoch().count() >= nextDue_.load(std::memory_order_relaxed);
}

void ScanProgress::report(uint64_t n, const std::string& path) {
  int32_t value = valueFor(n);
  {
    std::lock_guard lock(m_);
    int64_t at = now().time_since_epoch().count();
    // Several workers can pass due at once; the first to get the lock moves nextDue_ on and the
    // others drop out here.
    if (at < nextDue_.load(std::memory_order_relaxed) || value < lastValue_) return;
    nextDue_.store(at + interval_.count(), std::memory_order_relaxed);
    lastValue_ = value;
  }
  if (sink_) sink_(value, path);
}

// The value jumps just past a bound: 10,000 gives 25 but 10,001 gives 2 + 25 = 27, and 100,001
// gives 5 + 50 = 55.
int32_t ScanProgress::valueFor(uint64_t n) {
  if (n <= 10'000) return static_cast<int32_t>(n * 100 / 40'000);
  if (n <= 100'000) return static_cast<int32_t>(n * 100 / 400'000 + 25);
  if (n <= 400'000) return static_cast<int32_t>(n * 100 / 2'000'000 + 50);
  if (n <= 1'000'000) return static_cast<int32_t>(n * 100 / 5'000'000 + 70);
  if (n <= 10'000'000) return static_cast<int32_t>(n * 100 / 111'111'111 + 90);
  return 99;
}
