#include "LogicalLayer/TaskModule/DirItem.h"

std::atomic<uint64_t> ItemCounters::made{0};
std::atomic<uint64_t> ItemCounters::freed{0};

std::string BaseItem::childPath(const std::string& dirPath, std::string_view name,
                                bool fromListing) {
  std::string path;
  path.reserve(dirPath.size() + 1 + name.size());
  path += dirPath;
  // A component join does not double a separator that ends the folder path.
  if (fromListing || path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

void ItemDeleter::operator()(BaseItem* item) const {
  if (!item) return;
  uint64_t freed = 0;
  if (!item->isFolder()) {
    delete static_cast<FileItem*>(item);
    ItemCounters::freed.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  std::vector<DirItem*> pass{static_cast<DirItem*>(item)};
  while (!pass.empty()) {
    std::vector<DirItem*> next;
    for (DirItem* dir : pass) {
      for (ItemPtr& child : dir->children) {
        BaseItem* raw = child.release();
        raw->parent = nullptr;
        if (raw->isFolder()) {
          next.push_back(static_cast<DirItem*>(raw));
        } else {
          delete static_cast<FileItem*>(raw);
          ++freed;
        }
      }
      delete dir;
      ++freed;
    }
    pass.swap(next);
  }
  ItemCounters::freed.fetch_add(freed, std::memory_order_relaxed);
}

ItemPtr makeFolder(std::string name, DirItem* parent, bool fromListing) {
  auto* dir = new DirItem();
  dir->name = std::move(name);
  dir->parent = parent;
  dir->fromListing = fromListing;
  return ItemPtr(dir);
}

ItemPtr makeFile(std::string name, DirItem* parent, uint32_t type, uint64_t size,
                 bool fromListing) {
  auto* file = new FileItem();
  file->name = std::move(name);
  file->parent = parent;
  file->type = type;
  file->size = size;
  file->fromListing = fromListing;
  return ItemPtr(file);
}
