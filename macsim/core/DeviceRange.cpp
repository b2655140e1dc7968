/*
 * Serves one request on root's descriptor of a device and turns the outcome into a reply. serve()
 * checks the request's words, then the range against the device's size, then asks the session for
 * its turn, and only after that touches the device. Writes and zeroings also pass the claimer
 * before their first byte goes out. An outcome is either refused, which ends the session, or
 * failed, which answers "0" and lets the session go on.
 */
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
#include <cstring>

#include "Platform/DecimalText.h"
#include "Platform/DeviceReader.h"
#include "core/MonitorChannel.h"
#include "image/WholeIo.h"

namespace macsim::DeviceRange {
namespace {

constexpr uint64_t kChunk = MonitorChannel::kIoBytes;

// For a request that breaks the rules or that the session gives no turn: the flag set here ends
// the session.
Served refused(const std::string& why) { return {{"0", why}, true}; }
// For a proper request that the device or another writer stopped: the worker gets the reason and
// may ask again.
Served failed(const std::string& why) { return {{"0", why}, false}; }

// Subtracts rather than adds, since offset + length could wrap around in 64 bits. With a size of
// 1000 and an offset of 900, a length of 200 fails because 200 > 100; the first test keeps the
// subtraction from going below zero.
bool within(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

// A range's time: a little, and the range moved at a slow disk's pace.
std::chrono::steady_clock::duration rangeTime(uint64_t bytes) {
  // The pace is 16777 bytes a millisecond, so 1 GiB gets 64000 ms and the 5 s on top, 69 s in all.
  return std::chrono::seconds(5) + std::chrono::milliseconds(bytes / ((16u << 20) / 1000));
}

// Why the range is not all zeros now; "" when it is.
std::string zeroFully(int fd, uint64_t at, uint64_t length, const RequestBounds& bounds, const MonitorSession& session) {
  // Punching a hole needs KEEP_SIZE beside it. Whatever makes the call fail, the loop below writes
  // the zeros instead.
  if (::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(at),
                                 static_cast<off_t>(length)) == 0) {
    return {};
  }
  const std::string zeros(kChunk, '\0');
  for (uint64_t done = 0; done < length;) {
    // Asked before each chunk, so a long zeroing stops soon after its time or the session's
    // processor time runs out. The chunks already cleared stay cleared.
    if (!bounds.goOn() || session.cpuLeft().count() <= 0) return "the range cannot be cleared in the time root gives it";
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, length - done));
    if (!WholeIo::write(fd, zeros.data(), n, at + done)) return WholeIo::notTaken(errno);
    done += n;
  }
  return {};
}

std::string cannotRead(int error) { return std::string("the device cannot be read: ") + std::strerror(error); }

std::string readCached(int fd, std::string& bytes, uint64_t offset) {
  // EIO stands in when the read failed without setting errno, so the reason never reads "Success".
  return WholeIo::read(fd, bytes.data(), bytes.size(), offset) ? std::string() : cannotRead(errno ? errno : EIO);
}

// Through a descriptor of root's own, opened again past the cache.
std::string readDisk(int fd, std::string& bytes, uint64_t offset) {
  int error = 0;
  auto reader = vc::DeviceReader::of(fd, &error);
  if (!reader) return cannotRead(error);
  const int64_t n = reader->read(offset, bytes.data(), bytes.size());
  // A short read counts as a failure too: the reply must carry exactly the bytes asked for.
  if (n == static_cast<int64_t>(bytes.size())) return {};
  return cannotRead(n < 0 ? errno : EIO);
}

Served flush(const std::vector<std::string>& parts, int fd, MonitorSession& session) {
  if (!parts.empty()) return refused("a flush that is not one of root's requests");
  // The session's turn comes before the flush itself, so a flush over its limits costs the device
  // nothing.
  if (std::string why = session.flush(); !why.empty()) return refused(why);
  return WholeIo::flush(fd) ? Served{{"1"}, false} : failed(WholeIo::notTaken(errno));
}

}  // namespace

Served serve(uint32_t kind, const std::vector<std::string>& parts, int fd, uint64_t deviceBytes, MonitorSession& session,
             const WorkerWatch& watch, const Claimer& claim) {
  if (kind == MonitorChannel::kFlush) return flush(parts, fd, session);
  uint64_t offset = 0, length = 0;
  const bool write = kind == MonitorChannel::kWrite;
  // A write's length is that of the bytes it carries, and an empty one is refused here; the other
  // kinds spell their length as a decimal number.
  if (parts.size() != 2 || !vc::decimalValue(parts[0], offset) ||
      (write ? (length = parts[1].size()) == 0 : !vc::decimalValue(parts[1], length))) {
    return refused("a range that is not one of root's requests");
  }
  // A range of no bytes asks for nothing, and would cost root a turn for it.
  if (length == 0) return refused("a range of no bytes");
  // These two carry no device bytes in their frames, so they may span more than one chunk.
  const bool large = kind == MonitorChannel::kZero || kind == MonitorChannel::kClaim;
  if (!within(offset, length, deviceBytes) || (!large && length > kChunk)) {
    return refused("a range outside the device, or larger than one request carries");
  }
  if (kind == MonitorChannel::kClaim) {
    if (std::string why = session.claim(); !why.empty()) return refused(why);
    const std::string why = claim(offset, length);
    return why.empty() ? Served{{"1"}, false} : failed(why);
  }
  const bool read = kind == MonitorChannel::kRead || kind == MonitorChannel::kReadDisk;
  const auto range = read ? MonitorSession::Range::Read : write ? MonitorSession::Range::Write : MonitorSession::Range::Zero;
  // Must come before the buffer below is allocated and before anything is claimed or written.
  if (std::string why = session.range(range, length, deviceBytes); !why.empty()) return refused(why);
  if (read) {
    std::string bytes(static_cast<size_t>(length), '\0');
    const std::string why = kind == MonitorChannel::kRead ? readCached(fd, bytes, offset) : readDisk(fd, bytes, offset);
    if (!why.empty()) return failed(why);
    return {{"1", std::move(bytes)}, false};
  }
  // Claimed before the first byte is written, so a range in use by another writer is left
  // untouched.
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
