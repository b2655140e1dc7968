// SpaceScanner: measures the space below one folder.
//
// The tree is walked breadth first, one level at a time. A level of up to
// 200 folders is read on the calling thread; a bigger one is cut into batches
// of 200 folders that run on the pool while the calling thread waits. Every
// regular file counts the space allocated to it (512 x st_blocks), so sparse
// and compressed files count what they occupy and a file with several hard
// links counts once per link. A folder's own listing is not counted, and a
// link is never followed. When a folder has been read and all its subfolders
// are complete, it keeps its 50 largest entries (stable for equal sizes) and
// hands its size to its parent.
//
// The scan stays on the file system of its root: folders of other devices
// (mount points) and, below the root, the top-level folders "Volumes" and
// "home" are listed with size 0 and not read.
//
// Threads: scan() runs on the caller's thread and uses the pool; stop() may
// be called from any thread. One scanner makes one scan.
#pragma once

#include "LogicalLayer/TaskModule/DirItem.h"
#include "LogicalLayer/TaskModule/DirectoryReader.h"
#include "LogicalLayer/TaskModule/ScanProgress.h"
#include "Platform/Dispatch.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ScanOutcome {
  int32_t code = 0;  // 100 done, else SpaceScanner::kStopped or kRootUnreadable
  ItemPtr root;      // the finished tree, only when code is 100
};

class SpaceScanner {
 public:
  static constexpr int32_t kDone = 100;
  static constexpr int32_t kStopped = -0x1080001;         // task interrupted
  static constexpr int32_t kRootUnreadable = -0x1080002;  // root missing or not a readable folder
  static constexpr std::size_t kBatchFolders = 200;
  static constexpr std::size_t kListedEntries = 50;

  using LogLine = std::function<void(const std::string&)>;

  // `reader`, `pool` and `progress` must outlive the scan.
  SpaceScanner(DirectoryReader& reader, vc::Queue& pool, ScanProgress& progress, LogLine log = {});

  ScanOutcome scan(const std::string& root);
  void stop() { stop_.store(true, std::memory_order_relaxed); }
  bool stopRequested() const { return stop_.load(std::memory_order_relaxed); }

 private:
  struct Pending {
    DirItem* dir;
    std::string path;
    bool otherDevice;
  };
  using Level = std::vector<Pending>;

  bool readLevel(Level& level, Level& next);
  bool readBatch(Level& level, std::size_t begin, std::size_t end, Level& next);
  bool readFolder(Pending& folder, Level& next, std::unique_ptr<DirListing> listing = nullptr);
  bool readEntries(Pending& folder, DirListing& listing, Level& next);
  bool skipped(const Pending& folder) const;

  DirectoryReader& reader_;
  vc::Queue& pool_;
  ScanProgress& progress_;
  LogLine log_;
  std::atomic<bool> stop_{false};
  DirItem* root_ = nullptr;
  uint64_t rootDevice_ = 0;
};

// Sorts a complete folder's entries by size, largest first and stable, and
// frees all but the first `keep`.
void sortAndCut(DirItem& dir, std::size_t keep);
// Frees the regular files (and other non-folders) of a folder that is still
// being read and cannot be among its `keep` largest; folders stay.
void cutSmallFiles(DirItem& dir, std::size_t keep);
