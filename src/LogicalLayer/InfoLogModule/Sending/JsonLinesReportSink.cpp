/*
 * Appends one report to the file, opening and closing it on each call so that no descriptor is
 * held between deliveries.
 */
#include "LogicalLayer/InfoLogModule/Sending/JsonLinesReportSink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "Platform/Paths.h"
#include "Platform/UniqueFd.h"

JsonLinesReportSink::JsonLinesReportSink(std::string path) : path_(std::move(path)) {}

UsageReportSink::Result JsonLinesReportSink::deliver(const UsageReport& report,
                                                     const std::function<bool()>& proceed) {
  const std::string line = report.toJson() + "\n";
  const size_t slash = path_.rfind('/');
  // A bare file name or a file directly under "/" has no folder to create.
  if (slash != std::string::npos && slash > 0) vc::Paths::makeFolders(path_.substr(0, slash));
  // Asked before the file is opened, so a stopped delivery writes nothing.
  if (proceed && !proceed()) return Result::Retry;
  vc::UniqueFd fd(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (!fd) return Result::Retry;
  ssize_t written;
  // A write interrupted by a signal before any byte went out is simply repeated.
  do {
    written = ::write(fd.get(), line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  return written == static_cast<ssize_t>(line.size()) ? Result::Delivered : Result::Retry;
}
