// CDiskIO: raw, block-addressed access to one disk, partition or image file.
//
// A path is resolved through DeviceNodes first: "/dev/diskN" and "/dev/diskNsM"
// of the simulated machine reach the backing file or block device and only the
// byte window of that disk or partition (nothing outside the window is ever
// read or written). A macOS device name ("diskN" or "diskNsM", with or without
// "/dev/" and "r") the machine does not know is refused; any other path is
// opened as it is (image files, "disk.img" too).
//
// The descriptor is open either read-only or write-only; changing direction
// closes and reopens it. The position set by Seek survives such a reopen, so
// a write never lands at block 0 by surprise. Block devices are opened for
// writing exclusively (O_EXCL), which the kernel refuses while a file system
// on the disk is mounted.
//
// Transfers are padded to whole blocks (a write pads with zeros; an empty
// write moves nothing). Read and Write return the length asked for only when
// every padded byte moved; otherwise fewer bytes, or -1 on an I/O error.
// ReadAt/WriteAt take an explicit block position and do not depend on an
// earlier Seek.
//
// Closing a disk of the machine that was written to raises the machine's
// change counter (vc::DiskEvents), so the device monitor looks again.
//
// Done means on the device: a descriptor that was written is flushed (fsync,
// which on a block device also empties the device's write cache) before it is
// closed or reopened, since a block device's close writes nothing back while
// anyone else has it open. The first write, flush or close the system fails
// is kept (WriteError) and makes every later DiskSync fail, so an engine that
// asks DiskSync before it reports success never reports a failed write as done.
//
// Diagnostics go to the daily log (OcLog), never to standard output or error:
// the application and its benchmarks own those streams.
// Ownership: one owner, one thread at a time; the DeviceNodes must outlive it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "FuncLayer/DiskParse/BlockSource.h"
#include "FuncLayer/DiskParse/GeometryInfo.h"
#include "Platform/DeviceNodes.h"
#include "Platform/DeviceReader.h"

class CDiskIO : public BlockSource {
 public:
  // nodes == nullptr: plain paths only (no simulated device names).
  explicit CDiskIO(const vc::DeviceNodes* nodes = &vc::DeviceNodes::shared());
  // Opens `path` for reading and caches its geometry.
  explicit CDiskIO(const std::string& path,
                   const vc::DeviceNodes* nodes = &vc::DeviceNodes::shared());
  // Not open; `geometry` is cached as given (a non-zero block size or block
  // count is answered without asking the device).
  explicit CDiskIO(const GeometryInfo& geometry,
                   const vc::DeviceNodes* nodes = &vc::DeviceNodes::shared());
  ~CDiskIO() override;
  CDiskIO(const CDiskIO&) = delete;
  CDiskIO& operator=(const CDiskIO&) = delete;

  GeometryInfo GetGeometryInfo() const { return geometry; }
  std::string GetName() const { return devicePath; }

  // All return the resulting open flag (1 or 0).
  int OpenForRead(const std::string& path);
  int OpenForRead();
  int OpenForWrite(const std::string& path);
  int OpenForWrite();
  // Creates a missing plain file (mode 0644); falls back to a shared lock.
  int OpenForWrite2();
  void Close();
  void MakeRealName();

  int GetNumHeads();
  int GetNumSecsPerTrack();
  int GetBlockSize() override;
  int GetPhysBlockSize();
  uint64_t GetDiskSize(int* error);

  // Non-zero when the position block * block size was set.
  int Seek(uint64_t block);
  int Seek2(uint64_t block);  // opens for writing first
  int64_t Read(void* buffer, uint64_t length);
  int64_t Write(void* buffer, uint64_t length);
  int64_t ReadAt(uint64_t block, void* buffer, uint64_t length) override;
  int64_t WriteAt(uint64_t block, const void* buffer, uint64_t length);
  // 0 when every byte written through this object reached the device; -1
  // when the flush failed or any write, flush or close did before (the
  // system's error then in WriteError). On a block device it then drops
  // the device's cached blocks, so that later reads come from the device;
  // it needs no right beyond the open descriptor, and its answer rests on
  // the writes and the flush alone.
  int DiskSync();
  // The system's error (errno) of the first write, flush or close that
  // failed, 0 while none did.
  int WriteError() const { return writeError_; }
  // "the disk did not take a write: <the system's words>", for the logs.
  std::string WriteErrorText() const;
  // From now on reads come from the disk itself, past the kernel's cache
  // (vc::DeviceReader), as a check of what the disk holds must: the
  // device's cache may keep what was written while the device kept other
  // bytes. A reader that cannot be had fails the reads.
  void ReadFromDevice(bool on);
  // The system's error of the first read that failed, 0 while none did.
  int ReadError() const { return readError_; }
  // "the disk could not be read: <the system's words>".
  std::string ReadErrorText() const;
  // Makes `length` bytes from byte `byteOffset` of the window read as zeros
  // without writing them: a hole punched into an image file; on a block
  // device BLKSECDISCARD where the device takes it, then BLKZEROOUT (both
  // need 512-byte multiples). Opens for writing. 0, or -1 when the device
  // cannot do it; the caller then writes zeros itself.
  int ZeroRange(uint64_t byteOffset, uint64_t length);

  bool IsOpen() const { return isOpen != 0; }
  bool IsWritable() const { return isWritable != 0; }

 private:
  struct Target {
    std::string backingPath;
    uint64_t offset = 0;
    std::optional<uint64_t> length;  // bytes; none: as large as the file
    uint32_t blockSize = 0;          // 0: ask the device
    bool writable = true;
    bool fromNodes = false;
    std::string machineFolder;  // of a window from the nodes: where writes are announced
  };

  std::optional<Target> resolve(int* err) const;
  bool openTarget(int flags, bool forWrite);
  void reportReadOpenFailure(int err);
  int64_t transfer(bool write, uint64_t byteOffset, void* buffer, uint64_t length);
  int64_t padded(bool write, void* buffer, uint64_t length);
  std::optional<uint64_t> boundBytes() const;

  std::string requestedPath;
  std::string devicePath;
  uint32_t isOpen = 0;
  uint32_t isWritable = 0;
  int fd = -1;
  GeometryInfo geometry;

  const vc::DeviceNodes* nodes_ = nullptr;
  Target target_;
  bool isBlockDevice_ = false;
  uint64_t position_ = 0;  // byte offset inside the target
  bool oddSizeReported_ = false;  // the size warning is logged once per path
  bool wroteToDevice_ = false;    // bytes reached a disk of the machine since the last Close
  bool unflushed_ = false;        // bytes written through fd since its last fsync
  int writeError_ = 0;            // errno of the first failed write, flush or close
  int readError_ = 0;             // errno of the first failed read
  bool deviceReads_ = false;      // reads pass the cache
  std::optional<vc::DeviceReader> deviceReader_;  // of fd, while it is open for reading
  void flushWritten();
  void dropCachedBlocks();
  void noteWriteError(int err);
  void noteReadError(int err);
  ssize_t readPiece(char* into, size_t length, off_t at);
};
