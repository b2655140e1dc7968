// A scripted directory reader for scanner tests: folders and entries held in
// memory, entries whose status fails or whose kind the listing does not tell,
// other devices, and folders of millions of generated files that cost no
// memory. Safe for concurrent open() once set up.
#pragma once

#include "LogicalLayer/TaskModule/DirectoryReader.h"

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vctest {

struct FakeEntry {
  std::string name;
  EntryKind kind = EntryKind::kOther;
  std::optional<EntryStatus> status;  // none: the status cannot be read
};

inline EntryStatus regularFile(int64_t blocks, int64_t size = -1, uint64_t device = 1) {
  return EntryStatus{S_IFREG | 0644, size < 0 ? blocks * 512 : size, blocks, device};
}
inline EntryStatus folderStatus(uint64_t device = 1) { return EntryStatus{S_IFDIR | 0755, 4096, 8, device}; }

struct FakeFolder {
  std::vector<FakeEntry> entries;
  uint64_t generatedFiles = 0;  // then as many files "g<i>", each of generatedBlocks
  int64_t generatedBlocks = 0;
  std::function<void(uint64_t i)> beforeGenerated;  // called before file i is listed
};

class FakeDirectoryReader : public DirectoryReader {
 public:
  std::map<std::string, FakeFolder> folders;
  std::function<void(const std::string& path)> onOpen;  // may be called concurrently
  bool virtualRoot = false;

  std::unique_ptr<DirListing> open(const std::string& path, bool) override {
    {
      std::lock_guard lock(m_);
      opened.push_back({path, std::this_thread::get_id()});
    }
    if (onOpen) onOpen(path);
    auto it = folders.find(path);
    if (it == folders.end()) return nullptr;
    return std::make_unique<Listing>(it->second, virtualRoot);
  }

  struct Opened {
    std::string path;
    std::thread::id thread;
  };
  std::vector<Opened> openedFolders() const {
    std::lock_guard lock(m_);
    return opened;
  }

 private:
  class Listing : public DirListing {
   public:
    Listing(const FakeFolder& folder, bool isVirtual) : folder_(folder), virtual_(isVirtual) {}
    bool next(DirEntry& entry) override {
      if (at_ < folder_.entries.size()) {
        current_ = &folder_.entries[at_++];
        entry.name = current_->name;
        entry.kind = current_->kind;
        return true;
      }
      if (generated_ < folder_.generatedFiles) {
        if (folder_.beforeGenerated) folder_.beforeGenerated(generated_);
        name_ = "g" + std::to_string(generated_++);
        current_ = nullptr;
        entry.name = name_;
        entry.kind = EntryKind::kOther;
        return true;
      }
      return false;
    }
    bool status(std::string_view name, EntryStatus& out) override {
      if (!current_) {
        out = regularFile(folder_.generatedBlocks);
        return true;
      }
      if (name != current_->name || !current_->status) return false;
      out = *current_->status;
      return true;
    }
    uint64_t device() const override { return 1; }
    bool onVirtualFileSystem() const override { return virtual_; }

   private:
    const FakeFolder& folder_;
    bool virtual_;
    std::size_t at_ = 0;
    uint64_t generated_ = 0;
    const FakeEntry* current_ = nullptr;
    std::string name_;
  };

  mutable std::mutex m_;
  std::vector<Opened> opened;
};

}  // namespace vctest
