// ShutDownManager: shuts the machine down (or restarts it) one second after
// being asked, from the main queue. The command is the core service's
// (TwkCoreService::shutDownNow / rebootNow), which starts the system's tool
// and does not wait; on this machine that tool is macsim's, which only
// records the call.
//
// Threads: any thread; the delay and the command run on the main thread
// (the interface's scheduler).
#pragma once

#include <chrono>
#include <functional>

class ShutDownManager {
 public:
  static constexpr std::chrono::milliseconds kDelay{1000};

  static void shutdown();
  static void restart();
  // `command` one second after the call, on the main thread.
  static void runLater(std::function<void()> command);
};
