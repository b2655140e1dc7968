// ExitRoad: the way out once the user confirmed quitting while work runs.
// It stops the running task and every space scan, waits until the screens
// report that no task runs and no scan is counted any more (checked every
// 100 ms on the interface's scheduler, for at most `bound`), then stops the
// NTFS write service and ends the process. When the service cannot release
// a partition the disk-in-use warning is shown instead and the application
// runs on; when the work does not end within the bound the road gives up and
// the application runs on. The process is never ended while a task runs.
//
// Threads: main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "Kit/Scheduler.h"

class ExitRoad {
 public:
  struct Steps {
    std::function<void()> stopWork;           // ask the task and the scans to stop
    std::function<bool()> workRunning;        // a task or a scan still runs
    // Stops the service away from the interface thread and calls back on it
    // with 0 when every served partition was released.
    std::function<void(std::function<void(int32_t)>)> stopNfsService;
    std::function<void()> quit;               // end the process
    std::function<void()> diskInUse;          // tell the user a disk is in use
    std::function<void()> gaveUp;             // the work did not end in time
  };

  static constexpr vc::kit::Ms kPollInterval{100};
  static constexpr vc::kit::Ms kDefaultBound{60000};

  explicit ExitRoad(Steps steps, vc::kit::Ms bound = kDefaultBound,
                    vc::kit::Scheduler& scheduler = vc::kit::Scheduler::shared());
  ~ExitRoad();
  ExitRoad(const ExitRoad&) = delete;
  ExitRoad& operator=(const ExitRoad&) = delete;

  // Starts the road; a second start while it runs does nothing.
  void start();
  bool isRunning() const { return timer_ != 0; }

 private:
  void check();
  void finish();

  Steps steps_;
  vc::kit::Ms bound_;
  vc::kit::Scheduler& scheduler_;
  vc::kit::TimerId timer_ = 0;
  vc::kit::Ms deadline_{0};
};
