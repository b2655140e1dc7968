/*
 * Both commands go through runLater, which hops to the main queue before it touches the scheduler;
 * without a main queue the command is dropped and nothing runs.
 */
#include "App/ShutDownManager.h"

#include "FuncLayer/LibDevMan/TwkCoreService.h"
#include "Kit/Scheduler.h"
#include "Platform/Dispatch.h"

void ShutDownManager::runLater(std::function<void()> command) {
  vc::MainQueue* main = vc::Dispatch::main();
  if (!main) return;
  main->post([command = std::move(command)] {
    vc::kit::Scheduler::shared().after(kDelay, nullptr, command);
  });
}

void ShutDownManager::shutdown() { runLater(&TwkCoreService::shutDownNow); }

void ShutDownManager::restart() { runLater(&TwkCoreService::rebootNow); }
