// VolumeDevice: the open descriptor of one volume for the BitLocker control
// layer. A macOS device path of the simulated machine ("/dev/diskNsM")
// reaches its backing file or block device and the byte window of that
// volume (DeviceNodes); any other path that is not a macOS device name is
// opened as it is (image files). Opened read-write; a block device
// exclusively, which the kernel refuses while a file system on it is
// mounted. The descriptor closes with the object.
#pragma once

#include <cstdint>
#include <string>

namespace vc {
class DeviceNodes;
}

namespace bitlocker {

class VolumeDevice {
 public:
  VolumeDevice() = default;
  ~VolumeDevice() { close(); }
  VolumeDevice(const VolumeDevice&) = delete;
  VolumeDevice& operator=(const VolumeDevice&) = delete;

  // `nodes` null: plain paths only. False (and closed) when the path names
  // nothing or cannot be opened (read-write unless `writable` is false;
  // read-only never asks for a block device exclusively).
  bool open(const std::string& path, const vc::DeviceNodes* nodes, bool writable = true);
  void close();

  int descriptor() const { return fd_; }
  // The volume's first byte on the descriptor, and its length (0: to the end).
  uint64_t offset() const { return offset_; }
  uint64_t length() const { return length_; }
  bool isOpen() const { return fd_ >= 0; }
  // The path named a partition of the machine's disks: the disk's table
  // lies outside the descriptor's window. False for a whole disk, an image
  // file or a host path.
  bool partition() const { return partition_; }

  // The path exists: a device of the machine that resolves, or a file.
  static bool exists(const std::string& path, const vc::DeviceNodes* nodes);

 private:
  int fd_ = -1;
  uint64_t offset_ = 0;
  uint64_t length_ = 0;
  bool partition_ = false;
};

}  // namespace bitlocker
