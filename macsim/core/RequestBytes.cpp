/*
 * Hands out a request's counted bytes one frame per call, lowering the remaining count by each
 * frame's size.
 */
#include "core/RequestBytes.h"

#include <poll.h>

#include <vector>

namespace macsim {
namespace {

constexpr auto kFrameTime = std::chrono::seconds(30);

std::optional<MonitorChannel::Limits> dataOnly(uint32_t kind) {
  return kind == MonitorChannel::kData ? MonitorChannel::requestLimits(kind) : std::nullopt;
}

}  // namespace

RequestBytes::RequestBytes(const WorkerWatch& watch, const RequestBounds& bounds, uint64_t count)
    : watch_(watch), bounds_(bounds), left_(count) {}

bool RequestBytes::next(std::string& piece) {
  piece.clear();
  // Comes before the bounds check, so a finished count succeeds even past the deadline.
  if (left_ == 0) return true;
  if (!bounds_.goOn()) return false;
  const MonitorChannel::Bound bound{bounds_.deadline(), [&](short events, auto until) { return watch_.await(events, until); }};
  uint32_t kind = 0;
  std::vector<std::string> parts;
  // An empty frame fails too: it would leave left_ unchanged, and a caller looping until left() is
  // 0 would make no progress.
  if (!MonitorChannel::receive(watch_.channel(), dataOnly, kind, parts, kFrameTime, &bound) || parts.size() != 1 ||
      parts[0].empty() || parts[0].size() > left_) {
    return false;
  }
  piece = std::move(parts[0]);
  // Cannot wrap below zero: the size was checked against left_ above.
  left_ -= piece.size();
  return true;
}

}  // namespace macsim
