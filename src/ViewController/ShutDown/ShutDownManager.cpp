#include "ViewController/ShutDown/ShutDownManager.h"

#include <QCoreApplication>

#include <string>

#include "FuncLayer/LibDevMan/TwkCoreService.h"
#include "Kit/QtMainQueue.h"
#include "Kit/Scheduler.h"
#include "Platform/Dispatch.h"
#include "Tools/ConsoleLog.h"
#include "ViewController/ShutDown/ShutDownFailedViewController.h"

void ShutDownManager::shutdown() { shutdown(Environment{}); }

void ShutDownManager::shutdown(Environment env) {
  vc::kit::Scheduler& scheduler = env.scheduler ? *env.scheduler : vc::kit::Scheduler::shared();
  if (!env.command) env.command = &ShutDownManager::runShutdownCommand;
  if (!env.onFailure) env.onFailure = &ShutDownManager::showFailure;
  vc::Queue* worker = env.worker ? env.worker : &vc::Dispatch::global();
  // The window that asked has gone by now; the application carries the work.
  QObject* context = QCoreApplication::instance();
  scheduler.after(vc::kit::Ms(kDelayMs), context, [env = std::move(env), worker] {
    // The command may outlive the application: the answer goes through the
    // post that drops it once the application is going.
    worker->async([command = env.command, onFailure = env.onFailure] {
      ShutdownResult result = command();
      vc::kit::postToApplication([result, onFailure] {
        if (result.ok) return;
        ConsoleLog::error(QStringLiteral("Shutdown failed: ") + result.reason);
        onFailure(result);
      });
    });
  });
}

ShutdownResult ShutDownManager::runShutdownCommand() {
  std::string reason;
  const bool ok = TwkCoreService::shutDownNowAndWait(&reason);
  return {ok, QString::fromStdString(reason)};
}

void ShutDownManager::showFailure(const ShutdownResult& result) { ShutDownFailedViewController::open(result.reason); }
