// DiskWiper: the wiping engine. Overwrites every byte of a whole disk, a
// partition or an image file with the passes of one wipe method, through
// the raw device layer (CDiskIO), then reads the last pass back and compares
// it with what was written; a difference is a failure.
//
// Scope::FreeSpace overwrites only the free clusters of the file system on
// the target (FreeSpaceMap: FAT16, FAT32, exFAT, NTFS) and leaves every file
// and the file system's own structures as they were. When that map cannot
// be read, nothing is written (kNoFreeSpaceMap): a free-space wipe never
// becomes a whole one. Nor is anything written on a volume that was not
// cleanly unmounted, whose map may miss clusters in use (kVolumeNotClean),
// nor on an NTFS volume that Windows hibernated or did not shut down fully
// (kWindowsNotShutDown), nor on a clean volume whose records name clusters
// its map calls free (kVolumeNeedsCheck), nor on a disk whose first sector holds a partition
// table, whatever boot sector of a former volume stands in front of it
// (kPartitionedDisk).
//
// Every transfer is addressed in the target's own sectors: its size, every
// area and the chunk (rounded down to whole sectors) are checked against the
// sector size CDiskIO reports, which also keeps the random stream's offsets
// at multiples of 16. A target whose size is not whole sectors is refused
// before any write (kNotWholeSectors).
//
// Targets are "/dev/diskN" or "/dev/diskNsM" of the simulated machine (only
// that disk's or partition's byte window is touched) or a plain image file or
// block device path. A target the guard names as the running system's is
// refused before anything is opened. Unmounting is the caller's work.
//
// Progress runs over all passes and the read-back, each weighing as much as
// one pass; the run ends with exactly one Result. Stop() ends a run at its
// next chunk of at most `chunkBytes` (4 MiB), so within a second on any disk
// that writes 4 MiB in that time.
//
// Threads: Wipe runs on the caller's thread; the data of a pass that is not
// one repeated byte is made ahead on a few helper threads, which Wipe ends and
// joins before it returns. Stop from any thread. One object serves one run.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/LibDiskWiper/FreeSpaceMap.h"
#include "FuncLayer/LibDiskWiper/WipeMethod.h"
#include "FuncLayer/LibDiskWiper/WipeStream.h"
#include "Platform/DeviceNodes.h"

class CDiskIO;

class DiskWiper {
 public:
  // Result codes; the task reports them negated.
  enum Code : uint32_t {
    kOk = 0,
    kOpenFailed = 0x10A0001,
    kWriteFailed = 0x10A0002,
    kReadFailed = 0x10A0003,
    kVerifyFailed = 0x10A0004,
    kCancelled = 0x10A0005,
    kRunningSystem = 0x10A0006,
    kUnmountFailed = 0x10A0007,
    kNoTarget = 0x10A0008,
    kUnknownMethod = 0x10A0009,
    kNoFreeSpaceMap = 0x10A000A,
    kVolumeNotClean = 0x10A000B,
    kPartitionedDisk = 0x10A000C,
    kNotWholeSectors = 0x10A000D,
    kWindowsNotShutDown = 0x10A000E,
    kVolumeNeedsCheck = 0x10A000F,
  };

  enum class Scope { Whole, FreeSpace };

  // True: the window belongs to the running system and must not be wiped.
  using Guard = std::function<bool(const vc::DeviceWindow&)>;
  using KeySource = std::function<WipeStream::Key()>;

  struct Services {
    const vc::DeviceNodes* nodes = &vc::DeviceNodes::shared();
    Guard guard;          // empty: RunningSystemGuard over the disk tool
    KeySource keys;       // empty: WipeStream::RandomKey
    size_t chunkBytes = 4u << 20;
    unsigned streamThreads = 0;  // helpers making a pass's data ahead; 0: as fits the CPU
  };

  struct Progress {
    int pass = 0;          // 1-based; passes + 1 while reading back
    int passes = 0;
    double percent = 0;    // of the whole run, 0..100
  };
  using ProgressFn = std::function<void(const Progress&)>;

  struct Result {
    uint32_t code = kOk;
    std::string text;              // the code's text, and for a stop or failure how far it got
    std::string writeError;        // kWriteFailed: the system's words for the write the disk did not take
    int passReached = 0;           // the pass running when it ended (passes + 1: the read-back)
    int passes = 0;
    double percent = 0;            // of the whole run when it ended
    uint64_t bytes = 0;            // overwritten by each pass: the target, or its free clusters
    uint64_t targetBytes = 0;      // size of the target
    Scope scope = Scope::Whole;
    std::string fileSystem;        // a free-space wipe: the file system whose free clusters were wiped
    double writeSeconds = 0;       // the passes, flushes included
    double verifySeconds = 0;
    // Per pass: the key of a random pass (the byte of a random-byte pass is
    // the key's first byte); nothing for the other passes.
    std::vector<std::optional<WipeStream::Key>> keys;
    bool ok() const { return code == kOk; }
  };

  DiskWiper();
  explicit DiskWiper(Services services);
  ~DiskWiper();
  DiskWiper(const DiskWiper&) = delete;
  DiskWiper& operator=(const DiskWiper&) = delete;

  Result Wipe(const std::string& target, WipeMethod method, const ProgressFn& progress = {},
              Scope scope = Scope::Whole);
  void Stop() { stop_.store(true); }

  // The English text of a code.
  static std::string CodeText(uint32_t code);

 private:
  struct Run;
  class Pieces;
  class PassChunks;

  uint32_t Open(Run& run);
  uint32_t ChooseArea(Run& run);
  std::unique_ptr<PassChunks> Chunks(const Run& run, size_t index) const;
  uint32_t WritePass(Run& run, size_t index);
  uint32_t ZeroByDevice(Run& run, size_t index);
  uint32_t Verify(Run& run);
  void Fill(const Run& run, size_t index, uint64_t offset, uint8_t* out, size_t length) const;
  void Report(Run& run, int pass, uint64_t unitsDone);
  Result Finish(Run& run, uint32_t code);

  Services services_;
  std::atomic<bool> stop_{false};
};
