// HttpsReportSink: posts each report as one JSON object to a web endpoint
// (https; plain http only to a loopback host, see vc::HttpClient).
//
// Answers: 2xx delivered; 408, 429 and 5xx, no answer or the time limit:
// retry later; any other status: rejected. An address the client refuses
// is rejected without sending anything.
#pragma once

#include <chrono>
#include <string>

#include "LogicalLayer/InfoLogModule/Sending/UsageReportSink.h"
#include "Platform/HttpClient.h"

class HttpsReportSink : public UsageReportSink {
 public:
  struct Options {
    std::string url;
    vc::HttpClient* http = nullptr;  // null: vc::HttpClient::shared()
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds timeout{10000};
  };

  explicit HttpsReportSink(Options options);
  Result deliver(const UsageReport& report, const std::function<bool()>& proceed) override;

 private:
  const Options options_;
};
