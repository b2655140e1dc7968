#include "Platform/SystemLog.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <utility>

namespace vc::SystemLog {

struct Capture::Sink {
  mutable std::mutex mutex;
  std::vector<std::string> lines;  // guarded by mutex
};

namespace {

std::mutex destinationMutex;
std::shared_ptr<Capture::Sink> destination;  // guarded by destinationMutex; null: stderr

std::shared_ptr<Capture::Sink> currentSink() {
  std::lock_guard lock(destinationMutex);
  return destination;
}

void writeToStderr(std::string_view line) {
  std::string text = "volcraft: ";
  text.append(line);
  if (text.back() != '\n') text.push_back('\n');
  std::string_view left = text;
  while (!left.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, left.data(), left.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to log to; never fail the caller
    left.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

void write(std::string_view line) {
  if (auto sink = currentSink()) {
    std::lock_guard lock(sink->mutex);
    sink->lines.emplace_back(line);
    return;
  }
  writeToStderr(line);
}

Capture::Capture() : sink_(std::make_shared<Sink>()) {
  std::lock_guard lock(destinationMutex);
  previous_ = std::exchange(destination, sink_);
}

Capture::~Capture() {
  std::lock_guard lock(destinationMutex);
  if (destination == sink_) destination = previous_;
}

std::vector<std::string> Capture::lines() const {
  std::lock_guard lock(sink_->mutex);
  return sink_->lines;
}

bool Capture::contains(std::string_view text) const {
  std::lock_guard lock(sink_->mutex);
  return std::any_of(sink_->lines.begin(), sink_->lines.end(),
                     [text](const std::string& l) { return l.find(text) != std::string::npos; });
}

}  // namespace vc::SystemLog
