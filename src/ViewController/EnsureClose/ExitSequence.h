// ExitSequence: what the confirm-exit dialog's "Yes" does on the quit road,
// so that quitting never cuts a disk write short:
//
//   1. ask the running task and every space scan to stop (the task module),
//   2. wait for them to end, at most `stopLimit`,
//   3. stop the NTFS write service (it releases the partitions it serves),
//   4. quit.
//
// Steps 1 to 3 run on a thread of the sequence's own; each stage is told to
// the main thread as it begins. When the tasks do not end in time, or the
// service keeps a busy partition, the sequence stops there and says so; the
// application keeps running and start() may be called again.
//
// Threads: construct, start() and destroy on the main thread; the stage
// callback and quit run there. The destructor waits for the thread (which
// ends within the stop limit).
#pragma once

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

class TaskModule;

class ExitSequence {
 public:
  enum class Stage { idle, stoppingTasks, stoppingService, quitting, failed };
  enum class Failure { none, tasksDidNotStop, diskInUse };

  struct Environment {
    std::function<void()> stopTasks;
    std::function<bool(std::chrono::milliseconds limit)> waitForTasks;  // true: all ended
    std::function<int32_t()> stopNtfsService;                          // 0: every partition released
    std::function<void()> quit;
    std::chrono::milliseconds stopLimit{60000};
  };
  using StageChanged = std::function<void(Stage stage, Failure failure)>;

  // The application's road: the task module, the installed NTFS write
  // service and the process's immediate end.
  static Environment forApplication(TaskModule& tasks);

  explicit ExitSequence(Environment environment);
  ~ExitSequence();
  ExitSequence(const ExitSequence&) = delete;
  ExitSequence& operator=(const ExitSequence&) = delete;

  // Begins the sequence; does nothing while one runs or after quitting.
  void start(StageChanged changed);
  Stage stage() const { return stage_; }
  Failure failure() const { return failure_; }
  const Environment& environment() const { return env_; }

 private:
  void run();
  void report(Stage stage, Failure failure = Failure::none);

  Environment env_;
  QObject guard_;  // receives the stage reports; lives until the thread is joined
  std::thread thread_;
  Stage stage_ = Stage::idle;  // main thread
  Failure failure_ = Failure::none;
  StageChanged changed_;
};
