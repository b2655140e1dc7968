// A small pool that spreads the chunks of one large transfer over the cores.
// The calling thread works too; the pool's own threads are started once and
// wait between runs. run() may be called from one thread at a time.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace bitlocker {

class SectorWorkers {
 public:
  // `threads` workers in all, the caller included; 0: one per core.
  explicit SectorWorkers(unsigned threads = 0);
  ~SectorWorkers();
  SectorWorkers(const SectorWorkers&) = delete;
  SectorWorkers& operator=(const SectorWorkers&) = delete;

  unsigned size() const { return unsigned(threads_.size()) + 1; }
  // Calls job(i) for i in [0, count), spread over the workers; returns when
  // every call is over. True when every call returned true.
  bool run(size_t count, const std::function<bool(size_t)>& job);

 private:
  void workerLoop();
  void drain();

  std::vector<std::thread> threads_;
  std::mutex m_;  // guards everything below
  std::condition_variable wake_, done_;
  const std::function<bool(size_t)>* job_ = nullptr;
  size_t count_ = 0;
  size_t next_ = 0;
  size_t busy_ = 0;
  unsigned long generation_ = 0;
  bool failed_ = false;
  bool stop_ = false;
};

}  // namespace bitlocker
