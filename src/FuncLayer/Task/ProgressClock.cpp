/*
 * Provides the real clock as one shared object without state of its own; its waits run on the lock
 * and condition variable the caller passes in.
 */
#include "FuncLayer/Task/ProgressClock.h"

namespace {

class SystemProgressClock final : public ProgressClock {
 public:
  uint64_t NowMs() override {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
  }

  bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
               std::chrono::milliseconds duration, const std::function<bool()>& done) override {
    return cv.wait_for(lock, duration, done);
  }
};

}  // namespace

std::shared_ptr<ProgressClock> ProgressClock::System() {
  // Built on the first call, which the language makes thread-safe; later calls share it.
  static const std::shared_ptr<ProgressClock> clock = std::make_shared<SystemProgressClock>();
  return clock;
}
