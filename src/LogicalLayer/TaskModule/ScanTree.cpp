/*
 * Pairs a finished item tree with handles made of a tree tag in the upper 32 bits and an item
 * serial in the lower 32. handleOf issues serials on demand, and find accepts only those issued
 * for the same tree.
 */
#include "LogicalLayer/TaskModule/ScanTree.h"

#include <atomic>

namespace {
uint64_t nextTag() {
  static std::atomic<uint32_t> tags{0};
  // Tags start at 1: the third tree gets 0x300000000, and the first item it issues gets the handle
  // 0x300000001.
  uint32_t tag = tags.fetch_add(1, std::memory_order_relaxed) + 1;
  if (tag == 0) tag = tags.fetch_add(1, std::memory_order_relaxed) + 1;  // after 2^32 trees
  return static_cast<uint64_t>(tag) << 32;
}
}  // namespace

ScanTree::ScanTree(ItemPtr root)
    : owner_(std::move(root)), root_(static_cast<const DirItem*>(owner_.get())), tag_(nextTag()) {}

const BaseItem* ScanTree::find(uint64_t handle) const {
  if ((handle & 0xFFFFFFFF00000000ull) != tag_) return nullptr;
  const uint64_t serial = handle & 0xFFFFFFFFull;
  std::lock_guard lock(m_);
  if (serial == 0 || serial > issued_.size()) return nullptr;
  return issued_[serial - 1];
}

uint64_t ScanTree::handleOf(const BaseItem& item) const {
  std::lock_guard lock(m_);
  if (item.handle == 0) {
    issued_.push_back(&item);
    item.handle = static_cast<uint32_t>(issued_.size());
  }
  return tag_ | item.handle;
}

std::string ScanTree::pathOf(const BaseItem& item) const {
  std::vector<const BaseItem*> chain;
  // The root has no parent and stays out of the chain; its full text starts the path instead.
  for (const BaseItem* at = &item; at->parent; at = at->parent) chain.push_back(at);
  std::string path = root_->name;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    path = BaseItem::childPath(path, (*it)->name, (*it)->fromListing);
  }
  return path;
}
