// ScanTree: the finished tree of one space scan, and the handles that name
// its items for the interface.
//
// A handle is issued when an item is first handed out and names that item
// for as long as this tree lives. It carries the tree's own tag, so a handle
// of another tree, of a freed tree or one never issued names nothing. The
// tree is held by std::shared_ptr: a query that is under way keeps it alive
// even when the scan task lets go of it at the same time.
//
// Threads: the items are not changed after the scan; every operation may be
// called from any thread.
#pragma once

#include "LogicalLayer/TaskModule/DirItem.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class ScanTree {
 public:
  explicit ScanTree(ItemPtr root);  // `root` must be a folder
  ScanTree(const ScanTree&) = delete;
  ScanTree& operator=(const ScanTree&) = delete;

  const DirItem& root() const { return *root_; }
  // The item a handle names, or null.
  const BaseItem* find(uint64_t handle) const;
  // The handle of an item of this tree, issued on first use.
  uint64_t handleOf(const BaseItem& item) const;
  // The item's full path, rebuilt from the root's text and the names.
  std::string pathOf(const BaseItem& item) const;

 private:
  ItemPtr owner_;
  const DirItem* root_;
  const uint64_t tag_;  // upper 32 bits of every handle of this tree
  mutable std::mutex m_;  // guards issued_ and the items' handle serials
  mutable std::vector<const BaseItem*> issued_;  // serial - 1 -> item
};
