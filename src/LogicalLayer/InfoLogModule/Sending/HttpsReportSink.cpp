/*
 * Posts one report and waits for the answer, then sorts it into delivered, retry or rejected. It
 * makes a single attempt per call; repeating after a Retry is left to the caller.
 */
#include "LogicalLayer/InfoLogModule/Sending/HttpsReportSink.h"

HttpsReportSink::HttpsReportSink(Options options) : options_(std::move(options)) {}

UsageReportSink::Result HttpsReportSink::deliver(const UsageReport& report,
                                                 const std::function<bool()>& proceed) {
  vc::HttpRequest request;
  request.method = "POST";
  request.url = options_.url;
  request.body = report.toJson();
  request.contentType = "application/json";
  request.connectTimeout = options_.connectTimeout;
  request.timeout = options_.timeout;
  request.maxResponseBytes = 64 * 1024;
  request.proceed = proceed;
  vc::HttpClient& http = options_.http ? *options_.http : vc::HttpClient::shared();
  const vc::HttpResponse response = http.perform(request);
  // Tested before completed, so that a refused address is never taken for a missing answer and
  // retried.
  if (response.refused) return Result::Rejected;
  if (!response.completed) return Result::Retry;
  const long status = response.status;
  if (status >= 200 && status < 300) return Result::Delivered;
  if (status == 408 || status == 429 || status >= 500) return Result::Retry;
  // Redirects and other client errors land here, for example 301 or 404.
  return Result::Rejected;
}
