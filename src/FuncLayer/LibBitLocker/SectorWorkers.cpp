/*
 * Runs the numbered chunks of one job on the pool's threads and the calling thread together. run
 * publishes the job under the mutex and raises the generation, which releases workerLoop; each
 * thread then takes indexes in drain until none is left.
 */
#include "FuncLayer/LibBitLocker/SectorWorkers.h"

#include <algorithm>

namespace bitlocker {

SectorWorkers::SectorWorkers(unsigned threads) {
  if (threads == 0) threads = std::max(1u, std::min(std::thread::hardware_concurrency(), 32u));
  for (unsigned i = 1; i < threads; ++i) threads_.emplace_back([this] { workerLoop(); });
}

SectorWorkers::~SectorWorkers() {
  {
    std::lock_guard lock(m_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

// Takes chunk indexes until none is left; the lock is held only to take one.
void SectorWorkers::drain() {
  std::unique_lock lock(m_);
  const auto* job = job_;
  ++busy_;
  while (job && next_ < count_) {
    const size_t i = next_++;
    lock.unlock();
    const bool ok = (*job)(i);
    lock.lock();
    if (!ok) {
      // Drops the chunks not yet taken; those already running finish, and run still waits for
      // them.
      failed_ = true;
      next_ = count_;
    }
  }
  if (--busy_ == 0) done_.notify_all();
}

void SectorWorkers::workerLoop() {
  unsigned long seen = 0;
  for (;;) {
    {
      std::unique_lock lock(m_);
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
    }
    drain();
  }
}

bool SectorWorkers::run(size_t count, const std::function<bool(size_t)>& job) {
  {
    std::lock_guard lock(m_);
    job_ = &job;
    count_ = count;
    next_ = 0;
    failed_ = false;
    ++generation_;
  }
  if (count > 1) wake_.notify_all();
  drain();
  std::unique_lock lock(m_);
  done_.wait(lock, [&] { return busy_ == 0 && next_ >= count_; });
  // A worker that wakes late finds no job and leaves the caller's function alone, which may be
  // gone by then.
  job_ = nullptr;
  return !failed_;
}

}  // namespace bitlocker
