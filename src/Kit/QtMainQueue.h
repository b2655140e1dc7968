// QtMainQueue: the platform's main queue on the Qt event loop. A job posted
// from any thread runs on the main thread at a later turn of the loop, in
// the order posted. Jobs that touch a widget should instead go through
// postToMain with an object the screen owns, so that a result arriving after
// the screen has gone is dropped rather than run.
//
// Threads: post(), postToMain() and postToApplication() from any thread.
#pragma once

#include <QObject>

#include "Platform/Dispatch.h"

namespace vc::kit {

class QtMainQueue : public vc::MainQueue {
 public:
  void post(vc::Job job) override;
  // Makes one QtMainQueue the process's main queue (vc::Dispatch::main()),
  // and marks the calling thread as the main one for vc::MainThreadWatch.
  // Call once the QApplication exists.
  static void install();
};

// Runs `job` on the thread of `context` (the main thread for widgets) at a
// later turn of its event loop; dropped when `context` is destroyed first.
// `context` must outlive the call itself.
void postToMain(QObject* context, vc::Job job);

// Runs `job` on the main thread at a later turn of its loop, carried by the
// application object. Safe from a worker that may outlive the application:
// from the start of the application's destruction on, the job is dropped
// instead of being posted to an object that is going.
void postToApplication(vc::Job job);

}  // namespace vc::kit
