#include "FuncLayer/LibBitLocker/volume/VolumeManager.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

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

Manager::Manager(int descriptor, uint64_t offset)
    : starting_offset_(offset), fs_descriptor_(descriptor) {
  raw_writer_ = std::make_shared<Writer>(descriptor, offset);
  raw_reader_ = std::make_shared<Reader>(descriptor, offset);
  const uint64_t size = descriptorSize(descriptor);
  volume_size_ = size > offset ? size - offset : 0;
  AttachVolume();
}

void Manager::AttachVolume() {
  fs_reader_ = std::make_shared<fs::ntfs::NTFSReader>(fs_descriptor_);
  fs_reader_->volume_ctrl().volume_size = VolumeSize();
  fs_reader_->volume_ctrl().alloc_size = BytesPerPhysicalSector();
}

}  // namespace volume
