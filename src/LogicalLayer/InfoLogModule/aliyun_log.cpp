/*
 * Collects the texts of one report, stamps it with the time of sending and passes it to the shared
 * background sender.
 */
#include "LogicalLayer/InfoLogModule/aliyun_log.h"

#include <chrono>

#include "LogicalLayer/InfoLogModule/Sending/UsageReportSender.h"

namespace {

// Constructing std::string from a null pointer is undefined, hence the test.
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

aliyun_log::aliyun_log(const char* page, const char* source, const char* activity) {
  report_.page = text(page);
  report_.source = text(source);
  report_.activity = text(activity);
}

void aliyun_log::add_josn_data(const char* data) { report_.attribute = text(data); }

void aliyun_log::send_and_clear() {
  using namespace std::chrono;
  UsageReport report = report_;
  report.time = static_cast<uint64_t>(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
  // Only the attribute is cleared; page, source and activity stay for another send from the same
  // object.
  report_.attribute.clear();
  UsageReportSender::shared()->send(std::move(report));
}
