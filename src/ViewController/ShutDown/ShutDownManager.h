// ShutDownManager: the one way from the interface to shutting the Mac down.
//
// shutdown() returns at once. One second later (on the main thread, through
// the scheduler) the shutdown command runs on a worker thread, and its
// answer comes back to the main thread: a failure is reported (the default
// shows the "Shutdown failed" notice with the reason), success says nothing
// since the machine is going down. On this machine the command is macsim's
// shutdown tool, which records the request and never shuts anything down.
//
// Threads: shutdown() on the main thread. The command runs on the worker.
#pragma once

#include <QString>

#include <functional>

namespace vc {
class Queue;
}
namespace vc::kit {
class Scheduler;
}

struct ShutdownResult {
  bool ok = false;
  QString reason;  // why it failed; empty on success
};

class ShutDownManager {
 public:
  static constexpr int kDelayMs = 1000;

  struct Environment {
    vc::kit::Scheduler* scheduler = nullptr;        // null: Scheduler::shared()
    std::function<ShutdownResult()> command;        // empty: TwkCoreService's shutdown, waited for
    vc::Queue* worker = nullptr;                    // null: the global pool
    std::function<void(const ShutdownResult&)> onFailure;  // empty: the "Shutdown failed" notice
  };

  static void shutdown();
  static void shutdown(Environment environment);

  // The default command and the default failure report.
  static ShutdownResult runShutdownCommand();
  static void showFailure(const ShutdownResult& result);
};
