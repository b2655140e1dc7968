/*
 * Runs the blocking steps on a worker thread and posts each stage to the main thread, where
 * report() stores it and calls the listener. The stored stage also guards start(): a run can begin
 * from idle or failed. The steps come in as functions, and a step left empty counts as done.
 */
#include "ViewController/EnsureClose/ExitSequence.h"

#include "FuncLayer/LibDevMan/TwkCoreService.h"
#include "FuncLayer/LibDevMan/TwkNfsService.h"
#include "Kit/QtMainQueue.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "Platform/SystemLog.h"

// The functions hold a reference to `tasks`, which must outlive them.
ExitSequence::Environment ExitSequence::forApplication(TaskModule& tasks) {
  Environment env;
  env.stopTasks = [&tasks] { tasks.StopTask(); };
  env.waitForTasks = [&tasks](std::chrono::milliseconds limit) { return tasks.WaitForTasksToEnd(limit); };
  env.stopNtfsService = [] { return TwkNfsService::sharedInstance()->stop_nfs_service(); };
  env.quit = [] { TwkCoreService::forceQuitApp(); };
  return env;
}

ExitSequence::ExitSequence(Environment environment) : env_(std::move(environment)) {}

ExitSequence::~ExitSequence() {
  // Joining before the members go keeps env_ and guard_ alive while run() uses them.
  if (thread_.joinable()) thread_.join();
}

void ExitSequence::start(StageChanged changed) {
  if (stage_ != Stage::idle && stage_ != Stage::failed) return;
  if (thread_.joinable()) thread_.join();  // a failed run's thread has ended
  changed_ = std::move(changed);
  // Reported before the thread exists, so this stage precedes the posted ones and a second start()
  // returns early.
  report(Stage::stoppingTasks);
  thread_ = std::thread([this] { run(); });
}

void ExitSequence::run() {
  vc::SystemLog::write("Quit: stopping the running task and scans");
  if (env_.stopTasks) env_.stopTasks();
  if (env_.waitForTasks && !env_.waitForTasks(env_.stopLimit)) {
    vc::SystemLog::write("Quit: the task did not stop in time; the application keeps running");
    vc::kit::postToMain(&guard_, [this] { report(Stage::failed, Failure::tasksDidNotStop); });
    return;
  }
  vc::kit::postToMain(&guard_, [this] { report(Stage::stoppingService); });
  const int32_t answer = env_.stopNtfsService ? env_.stopNtfsService() : 0;
  if (answer != 0) {
    vc::SystemLog::write("Quit: the NTFS write service keeps a busy partition; the application keeps running");
    vc::kit::postToMain(&guard_, [this] { report(Stage::failed, Failure::diskInUse); });
    return;
  }
  vc::kit::postToMain(&guard_, [this] {
    // The listener runs before quit, so it can still close its window.
    report(Stage::quitting);
    if (env_.quit) env_.quit();
  });
}

void ExitSequence::report(Stage stage, Failure failure) {
  stage_ = stage;
  failure_ = failure;
  if (changed_) changed_(stage, failure);
}
