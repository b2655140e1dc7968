#include "Kit/QtMainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace vc::kit {

void QtMainQueue::post(vc::Job job) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(job), Qt::QueuedConnection);
}

void QtMainQueue::install() {
  static QtMainQueue queue;
  vc::Dispatch::setMain(&queue);
}

void postToMain(QObject* context, vc::Job job) {
  QMetaObject::invokeMethod(context, std::move(job), Qt::QueuedConnection);
}

}  // namespace vc::kit
