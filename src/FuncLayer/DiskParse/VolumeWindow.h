// VolumeWindow: the bytes of one volume as a single file ("<folder>/volume")
// that the ntfs-3g tools open, served by FUSE from this process (the NFS app
// serves volumes so, the disk clone grows one so).
//
// The bytes come from a VolumeBacking: a partition's window in its disk image
// (or block device), or an unlocked BitLocker volume whose sectors are
// decrypted on read and encrypted on write. Every read and write is bounded
// by the volume's size.
//
// ntfs-3g reads and writes its device in 4 KiB pieces, several per 4 KiB of
// file data (MFT record, index, bitmap), so the window lets the kernel keep
// its pages (write-back cache): those pieces cost no round trip to this
// process, and what reaches the backing comes in large writes. A write-back
// pass every half second hands the cached writes on to the backing, ntfs-3g's
// fsync and close of the device write everything back, and stop() does too
// before it flushes the backing.
//
// Threads: the FUSE loop runs on threads of its own from start() to stop();
// settled() may be asked from any thread meanwhile.
#pragma once

#include "Platform/DeviceNodes.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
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

// The byte window of a disk or partition in its backing, open as `fd` (taken
// over; opened and checked by whoever holds the right to: MachineFolder::
// openBacking in a program that runs as root, the user's own open otherwise).
std::unique_ptr<VolumeBacking> openPlainWindow(int fd, const vc::DeviceWindow& window);

class VolumeWindow {
 public:
  explicit VolumeWindow(std::unique_ptr<VolumeBacking> backing);
  ~VolumeWindow();
  // Mounts the window on `folder` (which must exist) and serves it.
  bool start(const std::string& folder);
  // Unmounts the window and flushes the backing; false when any write or
  // flush of the backing failed while it was served, or this last one does.
  bool stop();
  std::string file() const { return folder_ + "/volume"; }
  VolumeBacking& backing() { return *backing_; }
  // True when no write is on its way to the backing: none is being served
  // and the kernel holds no cached write of the window (those it held are
  // handed on first, so this waits for them).
  bool settled();

  // The FUSE operations' side.
  struct Writing;
  void noteFailure() { failed_.store(true); }

 private:
  void writeBackLoop();
  std::unique_ptr<VolumeBacking> backing_;
  std::string folder_;
  struct fuse* fuse_ = nullptr;
  std::thread loop_;
  int own_ = -1;  // the window opened by this process, for the write-back
  std::atomic<int> writing_{0};
  std::atomic<bool> failed_{false};  // a write or flush of the backing failed
  std::mutex lock_;  // guards stopping_
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread writeBack_;
};
