/*
 * Reads, writes, zeroes and flushes a disk's backing by one of two routes. After open() either fd_
 * holds a descriptor of this process, or served_ names a device that RootSide handles on its
 * behalf, and the other methods choose their route by served_. Served transfers go in pieces of at
 * most kChunk and stop at the first that fails. Failures are left in error_, which is mutable
 * because the I/O methods are const.
 */
#include "image/Backing.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/MonitorChannel.h"
#include "image/WholeIo.h"

namespace macsim {
namespace {

constexpr size_t kChunk = MonitorChannel::kIoBytes;

bool writeZeros(const Backing& b, uint64_t off, uint64_t len) {
  // One buffer serves each round, sized for the first; later rounds are never longer.
  const std::vector<char> zeros(static_cast<size_t>(std::min<uint64_t>(len, kChunk)), 0);
  while (len > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(len, kChunk));
    if (!b.write(off, zeros.data(), n)) return false;
    off += n;
    len -= n;
  }
  return true;
}

}  // namespace

std::optional<Backing> Backing::open(const std::string& path, int flags) {
  Backing b;
  b.fd_.reset(::open(path.c_str(), flags | O_CLOEXEC, 0644));
  if (b.fd_) return b;
  // Only a refusal for lack of rights is taken to root's side. Another error, such as a missing
  // file, goes back with the errno that open set.
  if (errno != EACCES && errno != EPERM) return std::nullopt;
  b.served_ = RootSide::hostDevice(path);
  if (!b.served_) {
    // The attempt on root's side may have changed errno, so the refusal is put back for the
    // caller.
    errno = EACCES;
    return std::nullopt;
  }
  return b;
}

bool Backing::servedReadFailed() const {
  // Cleared so that a leftover value is not taken for the reason of this failure.
  errno = 0;
  return false;
}

bool Backing::read(uint64_t offset, char* into, size_t n) const {
  if (!served_) return WholeIo::read(fd_.get(), into, n, offset);
  for (size_t done = 0; done < n;) {
    const size_t want = std::min(n - done, kChunk);
    if (!RootSide::readDevice(*served_, offset + done, into + done, want, false, &error_)) return servedReadFailed();
    done += want;
  }
  return true;
}

bool Backing::readFromDevice(uint64_t offset, char* into, size_t n) const {
  if (served_) {
    for (size_t done = 0; done < n;) {
      const size_t want = std::min(n - done, kChunk);
      // The `true` is what sets this apart from read(): it asks for the device's own bytes.
      if (!RootSide::readDevice(*served_, offset + done, into + done, want, true, &error_)) return servedReadFailed();
      done += want;
    }
    return true;
  }
  int error = 0;
  // Made at the first such read and kept for later ones; when it cannot be made, its error is
  // handed on through errno.
  if (!device_) device_ = vc::DeviceReader::of(fd_.get(), &error);
  if (!device_) {
    errno = error;
    return false;
  }
  // A short count is a failure too, which keeps the rule that a read is whole or fails.
  return device_->read(offset, into, n) == static_cast<int64_t>(n);
}

bool Backing::write(uint64_t offset, const char* from, size_t n) const {
  if (!served_) {
    if (WholeIo::write(fd_.get(), from, n, offset)) return true;
    error_ = WholeIo::notTaken(errno);
    return false;
  }
  for (size_t done = 0; done < n;) {
    const size_t want = std::min(n - done, kChunk);
    if (!RootSide::writeDevice(*served_, offset + done, from + done, want, &error_)) return false;
    done += want;
  }
  return true;
}

bool Backing::zero(uint64_t offset, uint64_t length) const {
  if (length == 0) return true;
  if (served_) return RootSide::zeroDevice(*served_, offset, length, &error_);
  // Punching a hole needs no data written, and KEEP_SIZE leaves the file's length alone. When it
  // is refused, zeros are written instead.
  if (::fallocate(fd_.get(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                  static_cast<off_t>(length)) == 0) {
    return true;
  }
  return writeZeros(*this, offset, length);
}

bool Backing::claim(uint64_t offset, uint64_t length) const {
  return !served_ || RootSide::claimDevice(*served_, offset, length, &error_);
}

uint64_t Backing::size() const {
  if (served_) return served_->size;
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) return 0;
  uint64_t bytes = 0;
  if (!S_ISBLK(st.st_mode)) return static_cast<uint64_t>(st.st_size);
  return ::ioctl(fd_.get(), BLKGETSIZE64, &bytes) == 0 ? bytes : 0;
}

uint32_t Backing::sectorSize() const {
  if (served_) return served_->sectorSize;
  int bytes = 0;
  return ::ioctl(fd_.get(), BLKSSZGET, &bytes) == 0 && bytes >= 512 ? static_cast<uint32_t>(bytes) : 512;
}

std::pair<uint64_t, uint64_t> Backing::nextData(uint64_t pos, uint64_t end) const {
  if (served_) return {pos, end};
  const off_t data = ::lseek(fd_.get(), static_cast<off_t>(pos), SEEK_DATA);
  if (data < 0) {
    // ENXIO means there is no data from `pos` to the end of the file.
    if (errno == ENXIO) return {end, end};
    return {pos, end};  // no hole support: everything counts as data
  }
  // Data found beyond `end` is cut back to it, so the result is the empty extent {end, end}.
  const uint64_t start = std::min<uint64_t>(static_cast<uint64_t>(data), end);
  const off_t hole = ::lseek(fd_.get(), data, SEEK_HOLE);
  const uint64_t stop = hole < 0 ? end : std::min<uint64_t>(static_cast<uint64_t>(hole), end);
  return {start, std::max(start, stop)};
}

bool Backing::close() {
  if (served_) return RootSide::flushDevice(*served_, &error_);
  if (!fd_) return true;
  const bool flushed = WholeIo::flush(fd_.get());
  // Kept now, since the close below may overwrite errno before the flush's reason is reported.
  const int flushError = errno;
  // release() gives up the descriptor first, so fd_ does not close the same number again. EINTR
  // counts as closed because Linux has freed the descriptor by then.
  const bool closed = ::close(fd_.release()) == 0 || errno == EINTR;
  if (flushed && closed) return true;
  error_ = WholeIo::notTaken(flushed ? errno : flushError);
  return false;
}

bool Backing::resize(uint64_t size) const { return !served_ && ::ftruncate(fd_.get(), static_cast<off_t>(size)) == 0; }

}  // namespace macsim
