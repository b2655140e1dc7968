#include "Platform/Dispatch.h"

#include <atomic>

namespace vc::Dispatch {

namespace {
std::atomic<MainQueue*> gMain{nullptr};
}  // namespace

ConcurrentQueue& global() {
  // Deliberately leaked: its workers may run jobs while statics are destroyed
  // at exit, and joining them from a static destructor could wait forever.
  static ConcurrentQueue* pool = new ConcurrentQueue();
  return *pool;
}

MainQueue* main() { return gMain.load(std::memory_order_acquire); }

void setMain(MainQueue* queue) { gMain.store(queue, std::memory_order_release); }

}  // namespace vc::Dispatch
