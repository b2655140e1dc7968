#include "core/DeviceRange.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "Platform/DecimalText.h"
#include "core/MonitorChannel.h"
#include "image/WholeIo.h"

namespace macsim::DeviceRange {
namespace {

constexpr uint64_t kChunk = MonitorChannel::kIoBytes;

Served refused(const std::string& why) { return {{"0", why}, true}; }
Served failed(const std::string& why) { return {{"0", why}, false}; }

bool within(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

// A range's time: a little, and the range moved at a slow disk's pace.
std::chrono::steady_clock::duration rangeTime(uint64_t bytes) {
  return std::chrono::seconds(5) + std::chrono::milliseconds(bytes / ((16u << 20) / 1000));
}

// Why the range is not all zeros now; "" when it is.
std::string zeroFully(int fd, uint64_t at, uint64_t length, const RequestBounds& bounds, const MonitorSession& session) {
  if (::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(at),
                                 static_cast<off_t>(length)) == 0) {
    return {};
  }
  const std::string zeros(kChunk, '\0');
  for (uint64_t done = 0; done < length;) {
    if (!bounds.goOn() || session.cpuLeft().count() <= 0) return "the range cannot be cleared in the time root gives it";
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, length - done));
    if (!WholeIo::write(fd, zeros.data(), n, at + done)) return WholeIo::notTaken(errno);
    done += n;
  }
  return {};
}

Served flush(const std::vector<std::string>& parts, int fd, MonitorSession& session) {
  if (!parts.empty()) return refused("a flush that is not one of root's requests");
  if (std::string why = session.flush(); !why.empty()) return refused(why);
  return WholeIo::flush(fd) ? Served{{"1"}, false} : failed(WholeIo::notTaken(errno));
}

}  // namespace

Served serve(uint32_t kind, const std::vector<std::string>& parts, int fd, uint64_t deviceBytes, MonitorSession& session,
             const WorkerWatch& watch, const Claimer& claim) {
  if (kind == MonitorChannel::kFlush) return flush(parts, fd, session);
  uint64_t offset = 0, length = 0;
  const bool write = kind == MonitorChannel::kWrite;
  if (parts.size() != 2 || !vc::decimalValue(parts[0], offset) ||
      (write ? (length = parts[1].size()) == 0 : !vc::decimalValue(parts[1], length))) {
    return refused("a range that is not one of root's requests");
  }
  // A range of no bytes asks for nothing, and would cost root a turn for it.
  if (length == 0) return refused("a range of no bytes");
  const bool large = kind == MonitorChannel::kZero || kind == MonitorChannel::kClaim;
  if (!within(offset, length, deviceBytes) || (!large && length > kChunk)) {
    return refused("a range outside the device, or larger than one request carries");
  }
  if (kind == MonitorChannel::kClaim) {
    if (std::string why = session.claim(); !why.empty()) return refused(why);
    const std::string why = claim(offset, length);
    return why.empty() ? Served{{"1"}, false} : failed(why);
  }
  const auto range = kind == MonitorChannel::kRead ? MonitorSession::Range::Read
                     : write                       ? MonitorSession::Range::Write
                                                   : MonitorSession::Range::Zero;
  if (std::string why = session.range(range, length, deviceBytes); !why.empty()) return refused(why);
  if (kind == MonitorChannel::kRead) {
    std::string bytes(static_cast<size_t>(length), '\0');
    if (!WholeIo::read(fd, bytes.data(), bytes.size(), offset)) return failed("the device cannot be read");
    return {{"1", std::move(bytes)}, false};
  }
  if (std::string why = claim(offset, length); !why.empty()) return failed(why);
  if (write) {
    return WholeIo::write(fd, parts[1].data(), parts[1].size(), offset) ? Served{{"1"}, false}
                                                                        : failed(WholeIo::notTaken(errno));
  }
  const RequestBounds bounds(watch, rangeTime(length), session.deadline());
  const std::string why = zeroFully(fd, offset, length, bounds, session);
  return why.empty() ? Served{{"1"}, false} : failed(why);
}

}  // namespace macsim::DeviceRange
