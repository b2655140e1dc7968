// UsageReportSender: the background queue every usage report leaves through.
//
// send() never waits for the network or the disk: it puts the report on a
// bounded queue and returns. One worker thread hands the reports to the sink
// in order. Past the bound the oldest waiting report is dropped; drops are
// counted and written to the system log. A report whose delivery fails for a
// passing reason is tried again after a pause that doubles each time (from
// firstRetryDelay up to maxRetryDelay), at most maxAttempts times in all.
//
// Turning reports off: the user-defaults switch kSendUsageReportsKey (a Bool,
// registered as true). While it is false send() forgets every report; when it
// turns false, the waiting reports are discarded and a delivery in progress
// is stopped before any more of it leaves. Nothing is sent after that.
//
// Without a sink (the settings name none) nothing is queued or sent.
//
// Entry points: the collectors and aliyun_log use shared(). The application
// calls shared() once at start-up (it is made from OnlineServicesSettings and
// UserDefaults::standard() on first use); tests install their own with
// setShared().
//
// Threads: every member may be called from any thread. The queue and the
// counters are guarded by one mutex, never held while delivering or logging.
// Destruction stops the worker: reports still waiting are dropped (and
// logged), a delivery in progress is stopped.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "LogicalLayer/InfoLogModule/Sending/UsageReportSink.h"
#include "Platform/NotificationCenter.h"

namespace vc {
class UserDefaults;
}
struct OnlineServicesSettings;

class UsageReportSender {
 public:
  static constexpr const char* kSendUsageReportsKey = "sendUsageReports";

  struct Options {
    std::size_t queueLimit = 200;
    int maxAttempts = 5;
    std::chrono::milliseconds firstRetryDelay{2000};
    std::chrono::milliseconds maxRetryDelay{120000};
  };

  struct Counters {
    uint64_t accepted = 0;   // taken onto the queue
    uint64_t delivered = 0;
    uint64_t dropped = 0;    // pushed out of a full queue
    uint64_t rejected = 0;   // refused by the endpoint
    uint64_t abandoned = 0;  // every attempt failed
    uint64_t discarded = 0;  // reports were turned off before they left
    uint64_t retries = 0;    // attempts after the first
  };

  // `sink` null: nothing is ever sent. `defaults` must outlive the sender.
  UsageReportSender(std::shared_ptr<UsageReportSink> sink, vc::UserDefaults& defaults, Options options);
  UsageReportSender(std::shared_ptr<UsageReportSink> sink, vc::UserDefaults& defaults);
  ~UsageReportSender();
  UsageReportSender(const UsageReportSender&) = delete;
  UsageReportSender& operator=(const UsageReportSender&) = delete;

  void send(UsageReport report);
  bool reportsEnabled() const;
  // False when the settings name no place to send reports to.
  bool hasDestination() const;
  Counters counters() const;
  // True once nothing waits and nothing is being delivered; false when
  // `timeout` passed first.
  bool waitUntilIdle(std::chrono::milliseconds timeout) const;

  static std::shared_ptr<UsageReportSender> shared();
  // Null: the next shared() makes one from the settings again.
  static void setShared(std::shared_ptr<UsageReportSender> sender);
  static std::shared_ptr<UsageReportSender> fromSettings(const OnlineServicesSettings& settings,
                                                         vc::UserDefaults& defaults);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;  // shared with the switch's observer, which may outlive us briefly
  std::thread worker_;
  vc::ObserverToken switchToken_;
};
