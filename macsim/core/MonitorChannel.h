// MonitorChannel: the frames between a worker and root's monitor (RootSide)
// on their socket pair. A frame is a kind, a count of parts, then each part
// with its length (host byte order: both ends are the same program). Only
// bytes travel: no descriptor rides with a frame (root's end refuses them
// where the kernel can, refuseDescriptors(); a frame that carries one
// anyway is refused, and the descriptor closed).
//
// Bytes the worker hands over (a device range to write, a package, a file
// to copy) come in frames: a write's in its request, a longer stream in
// kData frames that the worker sends only once root answered its request
// with kGo, exactly as many bytes as the request counted.
//
// The monitor reads a frame only as far as its kind allows: the count and
// every length are checked against the kind's limits before anything is
// allocated, so a worker cannot make root hold more than a request needs.
// It sends and receives with a Bound: it waits on the channel only while
// the bound's wait allows (the worker is there) and never past its end (the
// session's deadline), so a worker that stops reading, or writing, cannot
// keep root past it.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UniqueFd.h"

namespace macsim::MonitorChannel {

enum Kind : uint32_t {
  kRecordPackage = 2,  // the package's size; its bytes follow kGo
  kDevice = 4,         // "major:minor", the input's size ("0": none), then a DeviceCommand's parts;
                       // a copy's input follows kGo
  kRead = 5,           // "major:minor", offset, length: answered "1" and the bytes
  kWrite = 6,          // "major:minor", offset, the bytes
  kZero = 7,           // "major:minor", offset, length
  kAttached = 8,       // "diskN": the disk a device an administrator attaches became
  kData = 9,           // a piece of the bytes a request counted, after kGo
  kGo = 10,            // root's answer: send the bytes the request counted
  kFlush = 11,         // "major:minor": root flushes its descriptor of the device
  kClaim = 12,         // "major:minor", offset, length: bytes a tool will write, claimed before its first write
  kReadDisk = 13,      // as kRead, but what the device itself holds, past the kernel's cache (a verify)
};

// The most bytes one read or write of a device carries.
inline constexpr uint64_t kIoBytes = uint64_t{1} << 20;
// The room each end of the channel asks for: one read's answer (the kernel
// holds it within the system's limits; a larger frame waits for room).
inline constexpr int kBufferBytes = static_cast<int>(kIoBytes) + 4096;

struct Limits {
  uint32_t parts;
  uint64_t partBytes;
  uint64_t totalBytes;
};

// What root's monitor takes of a request of `kind`; nothing for another kind.
std::optional<Limits> requestLimits(uint32_t kind);
// What a worker takes of an answer to `kind` (a tool's captured output, and little else).
std::optional<Limits> replyLimits(uint32_t kind);
using LimitsOf = std::optional<Limits> (*)(uint32_t kind);

// How long the monitor may wait on the channel: `wait` waits for `events`
// (POLLIN, POLLOUT) at most until its second argument and says whether
// they came; nothing is waited for past `until`.
struct Bound {
  std::chrono::steady_clock::time_point until;
  std::function<bool(short events, std::chrono::steady_clock::time_point until)> wait;
};

// A bound that waits on `fd` alone, until `until` (root's own sockets).
Bound within(int fd, std::chrono::steady_clock::time_point until);

// Without a bound it blocks until the frame is out (the worker's side);
// with one it gives up (false) once the bound does, part of the frame sent
// or not.
bool send(int channel, uint32_t kind, const std::vector<std::string>& parts, const Bound* bound = nullptr);
// The worker's frame of `parts` and then `bytes` as its last part, sent
// from where the bytes lie (a device range's, or a piece of a stream's).
bool sendWithBytes(int channel, uint32_t kind, const std::vector<std::string>& parts, std::string_view bytes);
// One frame, refused (false) past `limits` of its kind, when a descriptor
// rides with it (every one that came is closed), when its bytes, once the
// first came, take longer than `frameTime` (0: no limit) to arrive, or
// once the bound gives up.
bool receive(int channel, LimitsOf limits, uint32_t& kind, std::vector<std::string>& parts,
             std::chrono::milliseconds frameTime = std::chrono::milliseconds(0), const Bound* bound = nullptr);

// Room for every descriptor one message may carry, and those that came
// with one (`msg` as recvmsg filled it), each open until the vector goes;
// `truncated` tells of some that did not fit.
struct Carrier {
  alignas(cmsghdr) char space[CMSG_SPACE(253 * sizeof(int))];
};
std::vector<vc::UniqueFd> descriptorsIn(msghdr& msg, bool* truncated);

// What `fd` has now, at most `room` bytes, without waiting (recvmsg's
// result, with its errno). Descriptors that came with them are added to
// `came`, none closed (a last close may wait on the user); `carried` is set
// when any came, or more than a message can hold.
ssize_t receiveNow(int fd, char* into, size_t room, std::vector<vc::UniqueFd>& came, bool& carried);

// Root's end of a channel takes no descriptor: the kernel refuses one a
// peer sends (its sendmsg fails) where it can (SO_PASSRIGHTS). False where
// it cannot; root's side then keeps the reading of the channel apart
// (ChannelPorter).
bool refuseDescriptors(int end);

}  // namespace macsim::MonitorChannel
