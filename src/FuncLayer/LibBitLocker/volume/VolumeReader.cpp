#include "FuncLayer/LibBitLocker/volume/VolumeReader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include "FuncLayer/LibBitLocker/volume/VolumeException.h"

namespace volume {

namespace {
// The end of the transfer must stay a valid file offset, and inside the
// window when it has a limit.
bool rangeOk(uint64_t base, uint64_t limit, uint64_t offset, size_t count) {
  constexpr uint64_t kMax = uint64_t(std::numeric_limits<off_t>::max());
  if (limit != 0 && (offset > limit || count > limit - offset)) return false;
  return offset <= kMax - base && count <= kMax - base - offset;
}
}  // namespace

Reader::Reader(int descriptor, uint64_t base, uint64_t limit) : handle_(descriptor), base_(base), limit_(limit) {
  refresh(0);
}

bool Reader::read(void* buffer, size_t count, uint64_t offset) const {
  if (!rangeOk(base_, limit_, offset, count)) throw ReaderException("Failed to read data");
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(handle_, out + done, count - done, off_t(base_ + offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw ReaderException("Failed to read data");
    done += size_t(n);
  }
  return true;
}

void Reader::refresh(uint64_t offset) {
  if (!read(boot_record_.data(), boot_record_.size(), offset)) throw ReaderException("Failed to read boot record");
}

bool Writer::write(const void* buffer, size_t count, uint64_t offset) const {
  if (!rangeOk(base_, limit_, offset, count)) throw WriterException("Failed to write data");
  const auto* in = static_cast<const uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pwrite(handle_, in + done, count - done, off_t(base_ + offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      throw DiskWriteException("Failed to write data", n < 0 ? errno : EIO);
    }
    done += size_t(n);
  }
  return true;
}

}  // namespace volume
