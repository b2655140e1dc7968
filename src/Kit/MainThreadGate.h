// MainThreadGate: how workers hand results to a screen that may be gone by
// the time they arrive. The screen makes one gate, shares it with whatever
// calls back from other threads, and closes it first thing in its
// destructor; a job posted through it runs on the screen's thread while the
// screen lives and is dropped otherwise.
//
// Threads: post() from any thread; open and close on the screen's thread.
#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

namespace vc::kit {

template <class T>
class MainThreadGate {
 public:
  explicit MainThreadGate(T* owner) : owner_(owner) {}

  // From now on nothing more is queued for the owner.
  void close() {
    std::lock_guard lock(mutex_);
    owner_ = nullptr;
  }

  static void post(const std::shared_ptr<MainThreadGate>& gate, std::function<void(T&)> job) {
    std::lock_guard lock(gate->mutex_);
    T* owner = gate->owner_;
    if (!owner) return;
    // A queued call to a destroyed object is dropped by Qt.
    QMetaObject::invokeMethod(owner, [owner, job = std::move(job)] { job(*owner); }, Qt::QueuedConnection);
  }

 private:
  std::mutex mutex_;
  T* owner_;  // guarded by mutex_
};

}  // namespace vc::kit
