#include "Platform/Dispatch.h"

namespace vc {

namespace {
// How many jobs one turn on the target runs before yielding it to others.
constexpr int kJobsPerTurn = 16;
}  // namespace

struct SerialQueue::Impl {
  static void drain(const std::shared_ptr<Impl>& self);
  void schedule(const std::shared_ptr<Impl>& self) {
    target->async([self] { drain(self); });
  }

  Queue* target = nullptr;
  std::mutex m;  // guards jobs and scheduled
  std::condition_variable idle;
  std::deque<Job> jobs;
  bool scheduled = false;  // a turn is queued on or running on the target
};

namespace {
// The queue whose job this thread is running, so its destructor can tell.
thread_local const void* tCurrentSerial = nullptr;
}  // namespace

void SerialQueue::Impl::drain(const std::shared_ptr<Impl>& self) {
  const void* outer = tCurrentSerial;
  tCurrentSerial = self.get();
  bool more = false;
  for (int ran = 0;; ++ran) {
    Job job;
    {
      std::lock_guard lock(self->m);
      if (self->jobs.empty()) {
        self->scheduled = false;
        self->idle.notify_all();
        break;
      }
      if (ran == kJobsPerTurn) {
        more = true;  // still scheduled: the next turn goes to the back of the target
        break;
      }
      job = std::move(self->jobs.front());
      self->jobs.pop_front();
    }
    job();
  }
  tCurrentSerial = outer;
  if (more) self->schedule(self);
}

SerialQueue::SerialQueue(Queue* target) : impl_(std::make_shared<Impl>()) {
  impl_->target = target ? target : &Dispatch::global();
}

SerialQueue::~SerialQueue() {
  if (tCurrentSerial == impl_.get()) return;
  std::unique_lock lock(impl_->m);
  impl_->idle.wait(lock, [this] { return !impl_->scheduled; });
}

void SerialQueue::async(Job job) {
  bool start = false;
  {
    std::lock_guard lock(impl_->m);
    impl_->jobs.push_back(std::move(job));
    start = !impl_->scheduled;
    impl_->scheduled = true;
  }
  if (start) impl_->schedule(impl_);
}

void SerialQueue::sync(Job job) {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  async([&] {
    job();
    std::lock_guard lock(m);
    done = true;
    cv.notify_one();  // under the lock: the waiter's stack frame ends once it sees done
  });
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return done; });
}

}  // namespace vc
