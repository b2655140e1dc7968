#include "FuncLayer/LibBitLocker/volume/VolumeManager.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "FuncLayer/LibBitLocker/volume/VolumeException.h"

namespace volume {

namespace {
uint64_t descriptorSize(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return 0;
  if (S_ISREG(st.st_mode)) return uint64_t(st.st_size);
  uint64_t size = 0;
  if (S_ISBLK(st.st_mode) && ::ioctl(fd, BLKGETSIZE64, &size) == 0) return size;
  return 0;
}
}  // namespace

Manager::Manager(int descriptor, uint64_t offset, uint64_t length)
    : starting_offset_(offset), fs_descriptor_(descriptor) {
  const uint64_t size = descriptorSize(descriptor);
  volume_size_ = size > offset ? size - offset : 0;
  if (length != 0) volume_size_ = std::min(volume_size_, length);
  // A window shorter than the descriptor bounds every transfer.
  const uint64_t limit = length != 0 ? volume_size_ : 0;
  raw_writer_ = std::make_shared<Writer>(descriptor, offset, limit);
  raw_reader_ = std::make_shared<Reader>(descriptor, offset, limit);
  AttachVolume();
}

void Manager::Flush() const {
  if (::fdatasync(fs_descriptor_) != 0 && errno != EINVAL) {
    throw DiskWriteException("Failed to flush data", errno);
  }
}

void Manager::AttachVolume() {
  fs_reader_ = std::make_shared<fs::ntfs::NTFSReader>(fs_descriptor_, starting_offset_);
  fs_reader_->volume_ctrl().volume_size = VolumeSize();
  fs_reader_->volume_ctrl().alloc_size = BytesPerPhysicalSector();
}

}  // namespace volume
