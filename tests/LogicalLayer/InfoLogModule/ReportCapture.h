// ReportCapture: installs a usage-report sender whose sink records every
// report, as the shared sender, for as long as it lives.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "LogicalLayer/InfoLogModule/Sending/UsageReportSender.h"
#include "Platform/UserDefaults.h"

namespace vctest {

class RecordingSink : public UsageReportSink {
 public:
  Result deliver(const UsageReport& report, const std::function<bool()>&) override {
    std::lock_guard lock(m);
    reports.push_back(report);
    return Result::Delivered;
  }
  std::vector<UsageReport> take() {
    std::lock_guard lock(m);
    return std::exchange(reports, {});
  }

 private:
  std::mutex m;
  std::vector<UsageReport> reports;
};

class ReportCapture {
 public:
  ReportCapture() : sender(std::make_shared<UsageReportSender>(sink, defaults)) { UsageReportSender::setShared(sender); }
  ~ReportCapture() { UsageReportSender::setShared(nullptr); }

  // Every report sent so far, once the queue is empty.
  std::vector<UsageReport> take() {
    EXPECT_TRUE(sender->waitUntilIdle(std::chrono::seconds(10)));
    return sink->take();
  }
  // The one report sent since the last take().
  UsageReport only() {
    auto reports = take();
    EXPECT_EQ(reports.size(), 1u);
    return reports.empty() ? UsageReport{} : reports.front();
  }
  static nlohmann::json attribute(const UsageReport& report) {
    return report.attribute.empty() ? nlohmann::json() : nlohmann::json::parse(report.attribute);
  }

  vc::UserDefaults defaults{nullptr};
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  std::shared_ptr<UsageReportSender> sender;
};

}  // namespace vctest
