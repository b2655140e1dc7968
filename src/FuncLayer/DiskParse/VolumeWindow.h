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
// its pages (write-back cache): those pieces cost no round trip to the
// server, and what reaches the backing comes in large writes. A write-back
// pass every half second (WindowWriteBack) hands the cached writes on to the
// backing, ntfs-3g's fsync and close of the device write everything back,
// and stop() does too before it flushes the backing.
//
// A process must never wait on a window it serves itself: were it killed
// while one of its threads waited for the kernel to hand cached writes to
// its FUSE threads (a write-back, or the flush of a close as it ends), which
// end first, it would never finish ending, and every opener of the window
// would wait with it. start() serves the window from this process and hands
// its writes on from here too, for a caller whose end ends the window's
// users first; serveMounted() serves a window another process mounted
// (mount()), which alone opens the window's file and hands its writes on.
//
// Threads: the FUSE loop runs on threads of its own from start() or
// serveMounted() to stop(); settled() may be asked from any thread meanwhile.
#pragma once

#include "Platform/DeviceNodes.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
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

// The window's file opened by a process that does not serve it, which hands
// the kernel's cached writes of the window on to its server: a pass every
// half second, and on settled() and finish() all of them, waited for.
class WindowWriteBack {
 public:
  WindowWriteBack() = default;
  ~WindowWriteBack() { finish(); }
  WindowWriteBack(const WindowWriteBack&) = delete;
  WindowWriteBack& operator=(const WindowWriteBack&) = delete;
  // Opens `file` (the window's) and starts the passes.
  bool start(const std::string& file);
  // Every write the kernel held was handed on and served.
  bool settled();
  // The last pass, waited for; the file is closed. False when a hand-on failed.
  bool finish();

 private:
  void loop();
  int fd_ = -1;
  std::mutex lock_;  // guards stopping_
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

class VolumeWindow {
 public:
  explicit VolumeWindow(std::unique_ptr<VolumeBacking> backing);
  ~VolumeWindow();
  // Mounts the window on `folder` (which must exist) and serves it, its
  // writes handed on from this process too.
  bool start(const std::string& folder);
  // Root only: /dev/fuse opened for a window another process mounts
  // (mount()) and this one serves (serveMounted()); -1 otherwise.
  static int openDevice();
  // Mounts the window served through `device` (another process's
  // openDevice(), passed here) on `folder`; false, with `why`, otherwise.
  static bool mount(int device, const std::string& folder, std::string* why);
  // Serves the window mounted elsewhere with `device` (openDevice(), taken
  // over); nothing of it is opened here.
  bool serveMounted(int device);
  // Still served: the window is mounted somewhere (its connection lives).
  bool serving() const { return serving_.load(); }
  // Unmounts the window and flushes the backing; false when any write or
  // flush of the backing failed while it was served, or this last one does.
  bool stop();
  std::string file() const { return fileIn(folder_); }
  // The window's file when it is mounted on `folder`.
  static std::string fileIn(const std::string& folder) { return folder + "/volume"; }
  VolumeBacking& backing() { return *backing_; }
  // True when no write is on its way to the backing: none is being served
  // and the kernel holds no cached write of the window (those it held are
  // handed on first, so this waits for them). Of a window served with start().
  bool settled();

  // The FUSE operations' side.
  struct Writing;
  void noteFailure() { failed_.store(true); }

 private:
  bool serve(const std::string& mountPoint);
  std::unique_ptr<VolumeBacking> backing_;
  std::string folder_;
  struct fuse* fuse_ = nullptr;
  std::thread loop_;
  std::atomic<int> writing_{0};
  std::atomic<bool> failed_{false};  // a write or flush of the backing failed
  std::atomic<bool> serving_{false};
  std::optional<WindowWriteBack> writeBack_;  // a window served with start()
};
