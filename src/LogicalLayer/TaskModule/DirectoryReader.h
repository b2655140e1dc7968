// DirectoryReader: how the space-analysis scanner lists folders and reads the
// file status of their entries. The POSIX one reads the real file system;
// tests give their own to script entries that are hard to make on disk.
//
// Threads: one reader serves every worker of a scan at once, so open() must
// be safe to call concurrently. A DirListing is used by one thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// d_type values of a listing entry that the scanner tells apart.
enum class EntryKind : uint8_t { kOther, kFolder, kSymbolicLink };

struct DirEntry {
  std::string_view name;  // valid until the next call of next()
  EntryKind kind = EntryKind::kOther;
};

// What the scanner needs of a file status (lstat: links are not followed).
struct EntryStatus {
  uint32_t mode = 0;     // st_mode
  int64_t size = 0;      // st_size
  int64_t blocks = 0;    // st_blocks, 512-byte units
  uint64_t device = 0;   // st_dev
};

class DirListing {
 public:
  virtual ~DirListing() = default;
  // The next entry ("." and ".." included, as the listing gives them); false
  // at the end of the listing or when it cannot be read further.
  virtual bool next(DirEntry& entry) = 0;
  // File status of an entry of this folder, without following a link.
  virtual bool status(std::string_view name, EntryStatus& out) = 0;
  // The device of the folder itself (asked of the root only).
  virtual uint64_t device() const = 0;
  // True when the folder lies on a kernel's virtual file system (proc, sysfs
  // and the like), which a space scan never reads.
  virtual bool onVirtualFileSystem() const = 0;
};

class DirectoryReader {
 public:
  virtual ~DirectoryReader() = default;
  // Opens a folder for listing; null when it cannot be opened. Below the
  // root (`followLink` false) a path whose last part is a link is refused.
  virtual std::unique_ptr<DirListing> open(const std::string& path, bool followLink) = 0;
};
