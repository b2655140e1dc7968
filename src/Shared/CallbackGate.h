// CallbackGate: lets callbacks that arrive on other threads (device changes,
// task reports, the update answer, settings changes) into their owner only
// while it lives. The owner wraps every such callback; its destructor closes
// the gate, which refuses new calls and waits for those already inside
// (except the closing thread's own), so no callback runs on a half-destroyed
// object.
//
// Threads: wrap() and the wrapped callbacks from any thread; close() from the
// owner's thread.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class CallbackGate {
 public:
  CallbackGate() : state_(std::make_shared<State>()) {}
  ~CallbackGate() { close(); }
  CallbackGate(const CallbackGate&) = delete;
  CallbackGate& operator=(const CallbackGate&) = delete;

  // A callback that runs `f` while the gate is open and does nothing after.
  template <class F>
  auto wrap(F f) const {
    return [state = state_, f = std::move(f)](auto&&... args) {
      Entry entry(*state);
      if (entry.admitted) f(std::forward<decltype(args)>(args)...);
    };
  }

  // Refuses new calls, then waits for those running on other threads.
  void close();
  bool isOpen() const;

 private:
  struct State {
    mutable std::mutex m;
    std::condition_variable cv;
    bool open = true;                     // guarded by m
    std::vector<std::thread::id> inside;  // guarded by m: one entry per call running
  };

  class Entry {
   public:
    explicit Entry(State& s);
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    bool admitted = false;

   private:
    State& s_;
  };

  std::shared_ptr<State> state_;
};
