// DirItem: the nodes of a space-analysis tree.
//
// A tree is made by one scan and then only read. Every folder owns its
// listed children; a child points back at its folder without owning it.
// Nodes keep their name only: paths are rebuilt from the parent links when
// the interface asks (ScanTree), which keeps the node small on trees of
// millions of entries.
//
// Threads: while a scan runs, a folder's `children` and `count` belong to the
// one thread that reads the folder, and later to the one thread that
// completes it. `size` of a folder and `pendingCount` are raised and lowered
// by the threads that complete its subfolders, through atomic operations.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Item kinds, as the interface receives them in UiItem::type.
enum ItemType : uint32_t {
  kItemFolder = 1,
  kItemRegularFile = 2,
  kItemSymbolicLink = 3,
  kItemSocket = 4,
  kItemFifo = 5,
  kItemCharDevice = 6,
  kItemBlockDevice = 7,
};

struct DirItem;

struct BaseItem {
  std::string name;          // entry name; the root holds the root folder text
  DirItem* parent = nullptr;  // not owning; none for the root and for cut items
  uint64_t size = 0;          // bytes counted; a folder: everything below it
  uint32_t type = 0;          // ItemType
  // True for folders and links taken from the listing itself: their path is
  // the folder's path, "/" and the name as plain text (so "//Users" below
  // "/"); items made from a file status join the path as components.
  bool fromListing = false;
  // Serial of the handle given to the interface, 0 none; written by ScanTree
  // under its lock once the tree is finished.
  mutable uint32_t handle = 0;

  bool isFolder() const { return type == kItemFolder; }
  // Path of a child named `name` of a folder whose path is `dirPath`.
  static std::string childPath(const std::string& dirPath, std::string_view name,
                               bool fromListing);
};

// Every item whose type is not a folder.
struct FileItem : BaseItem {};

// Frees an item and, for a folder, everything below it, breadth first
// (deep trees never grow the stack). Adds to ItemCounters::freed.
struct ItemDeleter {
  void operator()(BaseItem* item) const;
};
using ItemPtr = std::unique_ptr<BaseItem, ItemDeleter>;

struct DirItem : BaseItem {
  std::vector<ItemPtr> children;  // listing order while read; then largest first, at most 50
  uint32_t count = 0;             // entries read into the folder, listed or not
  // Units of work still open on this folder: one for its own reading, one for
  // every subfolder found. The thread that takes it to 0 completes the folder.
  std::atomic<uint32_t> pendingCount{1};

  DirItem() { type = kItemFolder; }
  void addSize(uint64_t bytes) { std::atomic_ref<uint64_t>(size).fetch_add(bytes, std::memory_order_relaxed); }
};

ItemPtr makeFolder(std::string name, DirItem* parent, bool fromListing);
ItemPtr makeFile(std::string name, DirItem* parent, uint32_t type, uint64_t size, bool fromListing);

// Process-wide counts of items made (roots aside) and freed, for one log
// line. The scanner adds what it made in bulk; freeing adds as it goes.
struct ItemCounters {
  static std::atomic<uint64_t> made;
  static std::atomic<uint64_t> freed;
};
