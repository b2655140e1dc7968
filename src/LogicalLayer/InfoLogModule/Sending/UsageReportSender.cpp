/*
 * Takes reports from callers into a bounded queue and passes them one at a time to a sink from a
 * single worker thread. The state sits in a shared Impl behind one mutex and one condition
 * variable, signalled on new work, a changed switch, a finished delivery and shutdown. An accepted
 * report ends as delivered, dropped, rejected, abandoned or discarded, unless shutdown takes it
 * first. Construction hooks up the switch before the worker starts, and destruction unhooks it
 * before the worker is joined.
 */
#include "LogicalLayer/InfoLogModule/Sending/UsageReportSender.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "LogicalLayer/ConfigModule/OnlineServicesSettings.h"
#include "LogicalLayer/InfoLogModule/Sending/HttpsReportSink.h"
#include "LogicalLayer/InfoLogModule/Sending/JsonLinesReportSink.h"
#include "Platform/SystemLog.h"
#include "Platform/UserDefaults.h"

namespace {

void log(const std::string& line) { vc::SystemLog::write("usage reports: " + line); }

}  // namespace

struct UsageReportSender::Impl {
  Impl(std::shared_ptr<UsageReportSink> s, vc::UserDefaults& d, Options o)
      : sink(std::move(s)), defaults(d), options(o) {}

  const std::shared_ptr<UsageReportSink> sink;
  vc::UserDefaults& defaults;
  const Options options;

  mutable std::mutex m;  // guards every field below
  // Shared by the idle worker, a retry pause and waitUntilIdle(), so it is signalled with
  // notify_all: notify_one could wake a waiter that has nothing to do.
  mutable std::condition_variable changed;
  std::deque<UsageReport> queue;
  Counters counters;
  // Drops not yet logged. The worker writes them as one line when it takes its next report, so
  // send() does no logging.
  uint64_t droppedSinceLog = 0;
  bool enabled = true;
  bool stopping = false;
  // True from taking a report off the queue until its delivery is over; an empty queue alone does
  // not mean idle.
  bool delivering = false;

  void send(UsageReport report) {
    {
      std::lock_guard lock(m);
      // Without a sink there is no worker to empty the queue, so these reports are ignored and
      // appear in no counter.
      if (!sink || stopping) return;
      if (!enabled) {
        ++counters.discarded;
        return;
      }
      // The bound is at least 1: with 0 the test would hold for an empty queue, and pop_front() on
      // an empty deque is undefined. With 200, a report that finds 200 waiting pushes out the
      // oldest and the queue stays at 200.
      if (queue.size() >= std::max<std::size_t>(options.queueLimit, 1)) {
        queue.pop_front();
        ++counters.dropped;
        ++droppedSinceLog;
      }
      queue.push_back(std::move(report));
      ++counters.accepted;
    }
    changed.notify_all();
  }

  void run() {
    for (;;) {
      UsageReport report;
      uint64_t drops = 0, totalDrops = 0;
      {
        std::unique_lock lock(m);
        changed.wait(lock, [&] { return stopping || !queue.empty(); });
        if (stopping) return;
        report = std::move(queue.front());
        queue.pop_front();
        // Set under the same lock as the pop, so waitUntilIdle() cannot see an empty queue and no
        // delivery between the two.
        delivering = true;
        drops = std::exchange(droppedSinceLog, 0);
        totalDrops = counters.dropped;
      }
      if (drops) {
        log("queue full: dropped " + std::to_string(drops) + " oldest reports (" + std::to_string(totalDrops) +
            " in all)");
      }
      deliver(report);
      {
        std::lock_guard lock(m);
        delivering = false;
      }
      changed.notify_all();
    }
  }

  bool mayProceed() const {
    std::lock_guard lock(m);
    return enabled && !stopping;
  }

  // Locks m itself, so the caller must not hold it: std::mutex is not recursive.
  void count(uint64_t Counters::*field) {
    std::lock_guard lock(m);
    ++(counters.*field);
  }

  // Waits out a retry pause; false when stopping or reports were turned off.
  bool pause(std::chrono::milliseconds delay) {
    std::unique_lock lock(m);
    // wait_for returns the predicate's value, so true means interrupted and is negated. A signal
    // for a new report only rechecks the predicate; the rest of the pause still runs.
    return !changed.wait_for(lock, delay, [&] { return stopping || !enabled; });
  }

  // Tries one report until it has a final outcome. With the default options five attempts are
  // made, with pauses of 2, 4, 8 and 16 seconds between them, and then the report counts as
  // abandoned. The limit is tested after an attempt, so even a maxAttempts of 0 gives one try.
  void deliver(const UsageReport& report) {
    std::chrono::milliseconds delay = options.firstRetryDelay;
    for (int attempt = 1;; ++attempt) {
      if (!mayProceed()) {
        std::lock_guard lock(m);
        // mayProceed() has released the lock, so stopping is read again: a report cut off by
        // shutdown is not counted as discarded.
        if (!stopping) ++counters.discarded;
        return;
      }
      const auto result = sink->deliver(report, [this] { return mayProceed(); });
      if (result == UsageReportSink::Result::Delivered) return count(&Counters::delivered);
      if (result == UsageReportSink::Result::Rejected) {
        log("the endpoint refused a report of " + report.page + "/" + report.activity);
        return count(&Counters::rejected);
      }
      if (attempt >= options.maxAttempts) {
        log("gave up a report of " + report.page + "/" + report.activity + " after " + std::to_string(attempt) +
            " attempts");
        return count(&Counters::abandoned);
      }
      if (!pause(delay)) continue;  // the check at the top ends it
      count(&Counters::retries);
      // The cap applies to the doubled value: after a pause of 64 seconds comes 120, not 128.
      delay = std::min(delay * 2, options.maxRetryDelay);
    }
  }

  // The flag and the queue change under one lock, so send() cannot slip a report in between. The
  // signal afterwards also ends a retry pause early.
  void switchChanged(bool on) {
    {
      std::lock_guard lock(m);
      enabled = on;
      if (!on) {
        counters.discarded += queue.size();
        queue.clear();
      }
    }
    changed.notify_all();
  }
};

UsageReportSender::UsageReportSender(std::shared_ptr<UsageReportSink> sink, vc::UserDefaults& defaults)
    : UsageReportSender(std::move(sink), defaults, Options{}) {}

UsageReportSender::UsageReportSender(std::shared_ptr<UsageReportSink> sink, vc::UserDefaults& defaults,
                                     Options options)
    : impl_(std::make_shared<Impl>(std::move(sink), defaults, options)) {
  // Registered before the value is read below, so a user who never set the switch gets true.
  defaults.registerDefaults({{kSendUsageReportsKey, true}});
  // The observer holds a weak reference, so a late notification finds either a live Impl or
  // nothing, and it does not keep the state alive.
  std::weak_ptr<Impl> weak = impl_;
  switchToken_ = defaults.observe(kSendUsageReportsKey, [weak](const std::string& key) {
    if (auto impl = weak.lock()) impl->switchChanged(impl->defaults.boolValue(key));
  });
  // Read after observe(), so a change made between the two calls is not missed.
  impl_->switchChanged(defaults.boolValue(kSendUsageReportsKey));
  // Started last, once the switch is known. The thread holds its own reference to Impl.
  if (impl_->sink) worker_ = std::thread([impl = impl_] { impl->run(); });
}

UsageReportSender::~UsageReportSender() {
  switchToken_.reset();
  std::size_t unsent = 0;
  {
    std::lock_guard lock(impl_->m);
    impl_->stopping = true;
    // Counts only waiting reports; one being delivered is already off the queue.
    unsent = impl_->queue.size();
    impl_->queue.clear();
  }
  impl_->changed.notify_all();
  // Waits until the sink returns, which depends on how soon it asks `proceed` and hears no.
  if (worker_.joinable()) worker_.join();
  if (unsent) log(std::to_string(unsent) + " reports were still waiting when sending stopped");
}

void UsageReportSender::send(UsageReport report) { impl_->send(std::move(report)); }

bool UsageReportSender::hasDestination() const { return impl_->sink != nullptr; }

bool UsageReportSender::reportsEnabled() const {
  std::lock_guard lock(impl_->m);
  return impl_->enabled;
}

UsageReportSender::Counters UsageReportSender::counters() const {
  std::lock_guard lock(impl_->m);
  return impl_->counters;
}

bool UsageReportSender::waitUntilIdle(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->m);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->queue.empty() && !impl_->delivering; });
}

// An address that is not allowed, or a setting that names neither sink, leaves the sink null. The
// sender is still made, so callers need no special case and their reports are simply ignored.
std::shared_ptr<UsageReportSender> UsageReportSender::fromSettings(const OnlineServicesSettings& settings,
                                                                   vc::UserDefaults& defaults) {
  std::shared_ptr<UsageReportSink> sink;
  if (settings.reportSink == OnlineServicesSettings::ReportSink::JsonLines) {
    sink = std::make_shared<JsonLinesReportSink>(settings.reportFile);
  } else if (settings.reportSink == OnlineServicesSettings::ReportSink::Https) {
    if (vc::HttpClient::isAllowedUrl(settings.reportUrl)) {
      sink = std::make_shared<HttpsReportSink>(HttpsReportSink::Options{settings.reportUrl});
    } else {
      log("the report address must be https; nothing will be sent");
    }
  }
  return std::make_shared<UsageReportSender>(std::move(sink), defaults);
}

namespace {

struct SharedSender {
  std::mutex m;
  std::shared_ptr<UsageReportSender> sender;  // guarded by m
};

// What the sender uses is made first, so it outlives the sender at exit.
SharedSender& sharedSender() {
  vc::UserDefaults::standard();
  vc::HttpClient::shared();
  static SharedSender holder;
  return holder;
}

}  // namespace

std::shared_ptr<UsageReportSender> UsageReportSender::shared() {
  SharedSender& holder = sharedSender();
  // Held while the sender is made, so two threads calling first get the same one. The returned
  // pointer keeps that sender alive even if setShared() replaces it meanwhile.
  std::lock_guard lock(holder.m);
  if (!holder.sender) holder.sender = fromSettings(OnlineServicesSettings::load(), vc::UserDefaults::standard());
  return holder.sender;
}

void UsageReportSender::setShared(std::shared_ptr<UsageReportSender> sender) {
  SharedSender& holder = sharedSender();
  std::shared_ptr<UsageReportSender> previous;
  {
    std::lock_guard lock(holder.m);
    previous = std::exchange(holder.sender, std::move(sender));
  }
  // `previous` stops its worker here, outside the lock.
}
