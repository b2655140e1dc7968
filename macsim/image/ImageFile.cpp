/*
 * Each call opens the backings it needs by path and keeps nothing between calls, so the caller
 * orders the work. Copies and comparisons run through buffers of at most kChunk bytes and stop at
 * the first failure. Private helpers leave the reason in the caller's optional `why` and return
 * false, letting a failure pass straight up. On the way out, writers to a disk's backing go
 * through finish, whose close can still turn a completed write into a failure; scratch copies skip
 * that step.
 */
#include "image/ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "image/Backing.h"

namespace macsim::ImageFile {
namespace {

// Besides bounding memory, this must stay a multiple of writeBackChanges' kBlock (1048576 / 4096 =
// 256), or its later chunks would start in the middle of a block.
constexpr size_t kChunk = 1 << 20;

bool allZero(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i]) return false;
  }
  return true;
}

// The result is false in every case, so callers can write `return fail(...)`; a null `why` only
// drops the text.
bool fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

std::optional<Backing> opened(const std::string& path, int flags, std::string* why) {
  auto b = Backing::open(path, flags);
  if (!b) fail(why, "cannot open " + path + ": " + std::strerror(errno));
  return b;
}

// Why a read of `from` failed, in the system's words where it gave some
// (errno was cleared before the read), root's monitor's for a device it serves.
std::string unreadable(const std::string& what, const Backing& from) {
  if (errno) return what + " cannot be read: " + std::strerror(errno);
  return what + " cannot be read" + (from.error().empty() ? "" : " (" + from.error() + ")");
}

// A written backing let go once the device took its bytes.
bool finish(Backing& out, std::string* why) { return out.close() || fail(why, out.error()); }

// The copy of copyWindow into an open target; why it failed, "" when it did
// not. `source` names what is copied in a failed read's words.
std::string copyInto(const Backing& in, uint64_t srcOffset, const Backing& out, uint64_t dstOffset, uint64_t length,
                     const std::string& source) {
  std::vector<char> buf(kChunk);
  const uint64_t end = srcOffset + length;
  for (uint64_t pos = srcOffset; pos < end;) {
    auto [start, stop] = in.nextData(pos, end);
    // The gap before the extent is a hole in the source, yet the target may hold old bytes there,
    // so it is cleared and not skipped. With srcOffset 1000, dstOffset 5000 and data starting at
    // 4096, this zeroes 3096 bytes from 5000.
    if (!out.zero(dstOffset + (pos - srcOffset), start - pos)) return out.error();
    for (uint64_t at = start; at < stop;) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(stop - at, kChunk));
      // unreadable trusts errno first; a value left by an earlier call would be reported as the
      // cause of this failure.
      errno = 0;
      if (!in.read(at, buf.data(), n)) return unreadable(source, in);
      uint64_t to = dstOffset + (at - srcOffset);
      // Allocated data can still be all zeros. The test covers the whole chunk, so a single
      // non-zero byte means all n bytes are written.
      bool ok = allZero(buf.data(), n) ? out.zero(to, n) : out.write(to, buf.data(), n);
      if (!ok) return out.error();
      at += n;
    }
    pos = stop;
  }
  return {};
}

// copyWindow's copy; the target is flushed unless it is a scratch file.
bool copy(const std::string& src, uint64_t srcOffset, const std::string& dst, uint64_t dstOffset, uint64_t length,
          bool scratch, std::string* why) {
  const auto in = opened(src, O_RDONLY, why);
  // The target is not opened when the source failed, so one test of `out` covers both and `why`
  // keeps the first reason.
  auto out = in ? opened(dst, O_RDWR, why) : std::nullopt;
  if (!out) return false;
  const std::string source = scratch ? "the volume" : "the source";
  if (std::string failed = copyInto(*in, srcOffset, *out, dstOffset, length, source); !failed.empty()) {
    return fail(why, failed);
  }
  return scratch || finish(*out, why);
}

}  // namespace

bool createSparse(const std::string& path, uint64_t size) {
  // O_EXCL makes an existing path a failure, so a file already there is neither truncated nor
  // resized.
  const auto b = Backing::open(path, O_RDWR | O_CREAT | O_EXCL);
  return b && b->resize(size);
}

std::optional<Stamp> stamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  Stamp s;
  s.size = static_cast<uint64_t>(st.st_size);
  // Seconds are widened before the multiplication so that it runs in 64 bits: 2 s and 5 ns give
  // 2000000005.
  s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.ctimeNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  s.inode = st.st_ino;
  return s;
}

bool isBlockDevice(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
}

uint64_t sizeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  // For a block device st_size does not give the capacity, so only other files are answered from
  // stat; a device has to be opened and asked.
  if (!S_ISBLK(st.st_mode)) return static_cast<uint64_t>(st.st_size);
  const auto b = Backing::open(path, O_RDONLY);
  return b ? b->size() : 0;
}

bool zeroWindow(const std::string& path, uint64_t offset, uint64_t length, std::string* why) {
  auto b = opened(path, O_RDWR, why);
  if (!b) return false;
  // finish runs only after a successful zero; otherwise the error of the zero itself is what `why`
  // reports.
  return b->zero(offset, length) ? finish(*b, why) : fail(why, b->error());
}

bool copyWindow(const std::string& src, uint64_t srcOffset, const std::string& dst, uint64_t dstOffset,
                uint64_t length, std::string* why) {
  return copy(src, srcOffset, dst, dstOffset, length, false, why);
}

bool verifyWindow(const std::string& src, uint64_t srcOffset, const std::string& dst, uint64_t dstOffset,
                  uint64_t length, std::string* why) {
  const auto in = opened(src, O_RDONLY, why);
  const auto out = in ? opened(dst, O_RDONLY, why) : std::nullopt;
  if (!out) return false;
  std::vector<char> a(kChunk), b(kChunk);
  for (uint64_t done = 0; done < length;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(length - done, kChunk));
    errno = 0;
    if (!in->read(srcOffset + done, a.data(), n)) return fail(why, unreadable("the source", *in));
    errno = 0;
    if (!out->readFromDevice(dstOffset + done, b.data(), n)) return fail(why, unreadable("the target on the disk", *out));
    if (std::memcmp(a.data(), b.data(), n) != 0) {
      // memcmp tells only that the chunks differ, so mismatch finds the place. The search ends at
      // n because a short last chunk leaves older bytes behind it in both buffers. The reported
      // position counts from the start of the window: index 5 in the second chunk is byte 1048581.
      const auto at = std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin()).first - a.begin();
      return fail(why, "the target holds other bytes than the source from byte " + std::to_string(done + static_cast<uint64_t>(at)) +
                           " of it on");
    }
    done += n;
  }
  return true;
}

bool verifyBytes(const std::string& path, uint64_t offset, const std::string& bytes, std::string* why) {
  const auto b = opened(path, O_RDONLY, why);
  if (!b) return false;
  std::string held(bytes.size(), '\0');
  errno = 0;
  if (!b->readFromDevice(offset, held.data(), held.size())) return fail(why, unreadable("the target on the disk", *b));
  const auto at = std::mismatch(bytes.begin(), bytes.end(), held.begin()).first - bytes.begin();
  // Reaching the end means no byte differed. Empty `bytes` pass here too, provided the read
  // succeeded.
  if (static_cast<size_t>(at) == bytes.size()) return true;
  return fail(why, "the disk holds other bytes than were written from its byte " +
                           std::to_string(offset + static_cast<uint64_t>(at)) + " on");
}

bool copyToScratch(const std::string& src, uint64_t srcOffset, const std::string& scratch, uint64_t length,
                   std::string* why) {
  return copy(src, srcOffset, scratch, 0, length, true, why);
}

bool writeBackChanges(const std::string& src, const std::string& dst, uint64_t dstOffset, uint64_t length,
                      std::string* why) {
  const auto in = opened(src, O_RDONLY, why);
  auto out = in ? opened(dst, O_RDWR, why) : std::nullopt;
  if (!out) return false;
  constexpr size_t kBlock = 4096;
  std::vector<char> a(kChunk), b(kChunk);
  uint64_t pos = 0;
  while (pos < length) {
    auto [start, stop] = in->nextData(pos, length);
    // An extent starting at 5000 is compared from 4096. Blocks are counted from the start of
    // `src`, whatever the alignment of dstOffset.
    start -= start % kBlock;  // compare whole blocks
    for (uint64_t at = start; at < stop;) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(stop - at, kChunk));
      errno = 0;
      if (!in->read(at, a.data(), n)) return fail(why, unreadable("the volume", *in));
      if (!out->read(dstOffset + at, b.data(), n)) return fail(why, unreadable("the volume", *out));
      // The last block of a chunk may be short: n = 10000 is compared as 4096, 4096 and 1808
      // bytes.
      for (size_t i = 0; i < n; i += kBlock) {
        size_t m = std::min(kBlock, n - i);
        // The order of the two tests matters: write is reached only for a block that differs, and
        // the branch is taken only when that write fails.
        if (std::memcmp(a.data() + i, b.data() + i, m) != 0 && !out->write(dstOffset + at + i, a.data() + i, m)) {
          return fail(why, out->error());
        }
      }
      at += n;
    }
    // Moves on by at least one byte, so an extent that ends at pos cannot hold the loop in place.
    pos = std::max(stop, pos + 1);
  }
  return finish(*out, why);
}

bool claimWindow(const std::string& path, uint64_t offset, uint64_t length, std::string* why) {
  const auto b = opened(path, O_RDONLY, why);
  return b && (b->claim(offset, length) || fail(why, b->error()));
}

std::string readBytes(const std::string& path, uint64_t offset, size_t length) {
  const auto b = Backing::open(path, O_RDONLY);
  std::string out(length, '\0');
  // The result is either exactly `length` bytes or empty, so callers detect failure by its size.
  if (!b || !b->read(offset, out.data(), length)) return {};
  return out;
}

bool writeBytes(const std::string& path, uint64_t offset, const std::string& bytes, std::string* why) {
  // Without O_CREAT a missing file is an error and is not made here.
  auto b = opened(path, O_WRONLY, why);
  if (!b) return false;
  return b->write(offset, bytes.data(), bytes.size()) ? finish(*b, why) : fail(why, b->error());
}

}  // namespace macsim::ImageFile
