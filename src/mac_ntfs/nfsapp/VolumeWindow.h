// VolumeWindow: the bytes of one served volume as a single file
// ("<folder>/volume") that ntfs-3g opens, served by FUSE from this process.
//
// The bytes come from a VolumeBacking: a partition's window in its disk image
// (or block device), or an unlocked BitLocker volume whose sectors are
// decrypted on read and encrypted on write. Every read and write is bounded
// by the volume's size.
//
// Threads: the FUSE loop runs on a thread of its own from start() to stop().
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

struct fuse;

class VolumeBacking {
 public:
  virtual ~VolumeBacking() = default;
  virtual uint64_t size() const = 0;
  // Whole transfers only; false on any failure.
  virtual bool read(void* buffer, uint64_t length, uint64_t offset) = 0;
  virtual bool write(const void* buffer, uint64_t length, uint64_t offset) = 0;
  virtual bool flush() = 0;
};

// A byte window of a file or block device.
std::unique_ptr<VolumeBacking> openPlainWindow(const std::string& path, uint64_t offset, uint64_t length,
                                               bool writable);

class VolumeWindow {
 public:
  explicit VolumeWindow(std::unique_ptr<VolumeBacking> backing);
  ~VolumeWindow();
  // Mounts the window on `folder` (which must exist) and serves it.
  bool start(const std::string& folder);
  void stop();
  std::string file() const { return folder_ + "/volume"; }
  VolumeBacking& backing() { return *backing_; }

 private:
  std::unique_ptr<VolumeBacking> backing_;
  std::string folder_;
  struct fuse* fuse_ = nullptr;
  std::thread loop_;
};
