/*
 * Reads a folder tree level by level and builds items with their sizes. scan opens and reads the
 * root, then readLevel works through the folders found, on the calling thread or in batches on the
 * pool, while readEntries collects the next level. A folder's open units of work are its own
 * reading and one per subfolder; when the last ends, finishUnit sorts and cuts its entries and
 * passes its size up. Sizes and counts still cover the entries that are cut.
 */
#include "LogicalLayer/TaskModule/SpaceScanner.h"

#include <sys/stat.h>

#include <algorithm>
#include <latch>

namespace {

// A folder still being read keeps every entry until it holds this many files;
// then the files that can no longer be among the largest are freed.
constexpr std::size_t kFilesBeforeCut = 1024;

uint64_t clamp(int64_t v) { return v > 0 ? static_cast<uint64_t>(v) : 0; }

// Kind and counted bytes of a file status; false for kinds a scan ignores.
bool kindOf(const EntryStatus& st, uint32_t& type, uint64_t& bytes) {
  // st_blocks counts units of 512 bytes, so 8 blocks are 4096 bytes; a sparse file counts with
  // what it occupies, not its length.
  const uint64_t allocated = clamp(st.blocks) * 512;
  const uint64_t specialBytes = st.blocks != 0 ? allocated : clamp(st.size);
  bytes = 0;
  switch (st.mode & S_IFMT) {
    case S_IFDIR: type = kItemFolder; return true;
    case S_IFREG: type = kItemRegularFile; bytes = allocated; return true;
    case S_IFLNK: type = kItemSymbolicLink; return true;
    case S_IFSOCK: type = kItemSocket; bytes = specialBytes; return true;
    case S_IFIFO: type = kItemFifo; bytes = specialBytes; return true;
    case S_IFCHR: type = kItemCharDevice; bytes = specialBytes; return true;
    case S_IFBLK: type = kItemBlockDevice; bytes = specialBytes; return true;
    default: return false;
  }
}

// Ends one unit of work on `dir`; the thread that ends the last one completes
// the folder and walks on to every parent that this completes in turn.
void finishUnit(DirItem* dir) {
  // With two subfolders three units must end, in whatever order; acq_rel lets the thread that ends
  // the last one see what the others wrote.
  while (dir && dir->pendingCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    sortAndCut(*dir, SpaceScanner::kListedEntries);
    DirItem* parent = dir->parent;
    // Must come before the parent's unit is ended on the next turn, or the parent could be sorted
    // and passed up without this size.
    if (parent) parent->addSize(dir->size);
    dir = parent;
  }
}

bool largerFirst(const ItemPtr& a, const ItemPtr& b) { return a->size > b->size; }

}  // namespace

void sortAndCut(DirItem& dir, std::size_t keep) {
  std::stable_sort(dir.children.begin(), dir.children.end(), largerFirst);
  if (dir.children.size() <= keep) return;
  for (std::size_t i = keep; i < dir.children.size(); ++i) dir.children[i]->parent = nullptr;
  dir.children.resize(keep);
}

// Keeps the largest files and all folders, whose sizes are not known yet. Equal sizes rank by
// position, matching the stable sort: with keep 2 and files of 5, 9 and 5, the 9 and the first 5
// stay.
void cutSmallFiles(DirItem& dir, std::size_t keep) {
  struct Rank {
    uint64_t size;
    std::size_t at;
  };
  std::vector<Rank> files;
  for (std::size_t i = 0; i < dir.children.size(); ++i) {
    if (!dir.children[i]->isFolder()) files.push_back({dir.children[i]->size, i});
  }
  if (files.size() <= keep || keep == 0) return;
  auto before = [](const Rank& a, const Rank& b) {
    return a.size != b.size ? a.size > b.size : a.at < b.at;
  };
  std::nth_element(files.begin(), files.begin() + static_cast<long>(keep - 1), files.end(), before);
  // nth_element has put the last file to keep here; files ranking after it go, and the rest close
  // up in their old order.
  const Rank last = files[keep - 1];
  std::size_t out = 0;
  for (std::size_t i = 0; i < dir.children.size(); ++i) {
    ItemPtr& child = dir.children[i];
    if (child->isFolder() || !before(last, Rank{child->size, i})) {
      if (out != i) dir.children[out] = std::move(child);
      ++out;
    } else {
      child->parent = nullptr;
      child.reset();
    }
  }
  dir.children.resize(out);
}

SpaceScanner::SpaceScanner(DirectoryReader& reader, vc::Queue& pool, ScanProgress& progress,
                           LogLine log)
    : reader_(reader), pool_(pool), progress_(progress), log_(std::move(log)) {}

ScanOutcome SpaceScanner::scan(const std::string& root) {
  ItemPtr tree = makeFolder(root, nullptr, false);
  root_ = static_cast<DirItem*>(tree.get());
  std::unique_ptr<DirListing> listing = reader_.open(root, true);
  // A root on a virtual file system gets the same code as one that cannot be opened.
  if (!listing || listing->onVirtualFileSystem()) return {kRootUnreadable, nullptr};
  rootDevice_ = listing->device();

  Level level{{root_, root, false}};
  Level next;
  bool going = readFolder(level.front(), next, std::move(listing));
  while (going && !stopRequested() && !next.empty()) {
    level.swap(next);
    next.clear();
    if (log_) log_("---目录个数" + std::to_string(level.size()) + "---");
    going = readLevel(level, next);
  }
  if (!going || stopRequested()) return {kStopped, nullptr};  // `tree` frees the partial tree
  return {kDone, std::move(tree)};
}

bool SpaceScanner::readLevel(Level& level, Level& next) {
  if (level.size() <= kBatchFolders) return readBatch(level, 0, level.size(), next);
  const std::size_t batches = (level.size() + kBatchFolders - 1) / kBatchFolders;
  std::vector<Level> found(batches);  // one list per batch: no lock, and a fixed order
  std::latch done(static_cast<std::ptrdiff_t>(batches));
  for (std::size_t b = 0; b < batches; ++b) {
    pool_.async([this, &level, &found, &done, b] {
      const std::size_t begin = b * kBatchFolders;
      readBatch(level, begin, std::min(begin + kBatchFolders, level.size()), found[b]);
      done.count_down();
    });
  }
  // The jobs refer to locals of this frame, so it must not be left before every batch has counted
  // down; a stopped batch does so too.
  done.wait();
  if (stopRequested()) return false;
  std::size_t total = 0;
  for (const Level& part : found) total += part.size();
  next.reserve(total);
  for (Level& part : found) std::move(part.begin(), part.end(), std::back_inserter(next));
  return true;
}

bool SpaceScanner::readBatch(Level& level, std::size_t begin, std::size_t end, Level& next) {
  for (std::size_t i = begin; i < end; ++i) {
    if (!readFolder(level[i], next)) return false;
  }
  return true;
}

bool SpaceScanner::skipped(const Pending& folder) const {
  if (folder.otherDevice) return true;
  const DirItem* dir = folder.dir;
  // The names count just below the root; a deeper folder named home is read.
  return dir->parent == root_ && (dir->name == "Volumes" || dir->name == "home");
}

bool SpaceScanner::readFolder(Pending& folder, Level& next, std::unique_ptr<DirListing> listing) {
  const uint64_t n = progress_.count();
  if (progress_.due()) progress_.report(n, folder.path);
  if (stopRequested()) return false;
  // A skipped folder or one that cannot be opened stays in the tree without entries; its unit must
  // still end, or the folders above it would not be completed.
  if (!listing && !skipped(folder)) listing = reader_.open(folder.path, false);
  if (listing && !readEntries(folder, *listing, next)) return false;
  listing.reset();
  finishUnit(folder.dir);
  return true;
}

bool SpaceScanner::readEntries(Pending& folder, DirListing& listing, Level& next) {
  DirItem& dir = *folder.dir;
  uint64_t bytes = 0;
  uint64_t made = 0;
  std::size_t files = 0;
  DirEntry entry;
  EntryStatus st;
  bool going = true;
  while (listing.next(entry)) {
    if (stopRequested()) {
      going = false;
      break;
    }
    if (entry.name == "." || entry.name == "..") continue;
    uint32_t type = kItemSymbolicLink;
    uint64_t size = 0;
    const bool fromListing = entry.kind != EntryKind::kOther;
    // If the status fails, the folder is taken to be on the root's device, so readFolder still
    // tries to open it.
    if (entry.kind == EntryKind::kFolder) {
      type = kItemFolder;
      // Stat only to learn the device: a mount point is listed, not entered.
      if (!listing.status(entry.name, st)) st.device = rootDevice_;
    } else if (entry.kind == EntryKind::kOther) {
      if (!listing.status(entry.name, st) || !kindOf(st, type, size)) continue;
    }
    ItemPtr item = type == kItemFolder
                       ? makeFolder(std::string(entry.name), &dir, fromListing)
                       : makeFile(std::string(entry.name), &dir, type, size, fromListing);
    ++made;
    ++dir.count;
    if (!fromListing) {
      const uint64_t counted = progress_.count();
      if (progress_.due()) progress_.report(counted, BaseItem::childPath(folder.path, entry.name, false));
    }
    if (type == kItemFolder) {
      // Raised while this folder's own unit is still open, so the count cannot reach zero before
      // all subfolders are known.
      dir.pendingCount.fetch_add(1, std::memory_order_relaxed);
      next.push_back({static_cast<DirItem*>(item.get()),
                      BaseItem::childPath(folder.path, entry.name, fromListing),
                      st.device != rootDevice_});
    } else {
      bytes += size;
      ++files;
    }
    dir.children.push_back(std::move(item));
    // Bounds the memory held for a folder with very many files; the counter goes on from the
    // number of files kept.
    if (files >= kFilesBeforeCut) {
      cutSmallFiles(dir, kListedEntries);
      files = kListedEntries;
    }
  }
  // Has to precede finishUnit in readFolder, which hands the size to the parent.
  dir.addSize(bytes);
  ItemCounters::made.fetch_add(made, std::memory_order_relaxed);
  return going;
}
