#include "Kit/QtMainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <mutex>

#include "Platform/MainThreadWatch.h"

namespace vc::kit {

namespace {

// The application that carries posted jobs: set when it is made, cleared by
// its destructor before anything of it goes. Guarded by gateMutex, which is
// held while a job is posted, so the destructor waits for a post under way.
std::mutex gateMutex;
QCoreApplication* gateApp = nullptr;

void closeGate() {
  std::lock_guard lock(gateMutex);
  gateApp = nullptr;
}

void openGate() {
  std::lock_guard lock(gateMutex);
  gateApp = QCoreApplication::instance();
  qAddPostRoutine(closeGate);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(openGate)

void QtMainQueue::post(vc::Job job) { postToApplication(std::move(job)); }

void QtMainQueue::install() {
  vc::MainThreadWatch::markMainThread();
  static QtMainQueue queue;
  vc::Dispatch::setMain(&queue);
}

void postToMain(QObject* context, vc::Job job) {
  QMetaObject::invokeMethod(context, std::move(job), Qt::QueuedConnection);
}

void postToApplication(vc::Job job) {
  std::lock_guard lock(gateMutex);
  if (gateApp) QMetaObject::invokeMethod(gateApp, std::move(job), Qt::QueuedConnection);
}

}  // namespace vc::kit
