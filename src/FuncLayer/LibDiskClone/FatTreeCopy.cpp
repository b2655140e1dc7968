// FatTreeCopy: reading the source's tree and what it needs on the target.
#include "FuncLayer/LibDiskClone/FatTreeCopy.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_set>

#include "FuncLayer/DiskParse/BlockSource.h"
#include "FuncLayer/DiskParse/FatNames.h"
#include "FuncLayer/Public/Utf8Text.h"

namespace {

constexpr size_t kSlotBytes = 32;
constexpr uint64_t kFolderMaxBytes = 65536 * kSlotBytes;  // the most entries a FAT folder holds
constexpr uint8_t kUnused = 0x00;
constexpr uint8_t kDeleted = 0xE5;
constexpr uint8_t kLongName = 0x0F;
constexpr uint8_t kLongNameMask = 0x3F;
constexpr uint8_t kLastPart = 0x40;  // marks a long name's first slot, which holds its last part
constexpr uint8_t kVolumeName = 0x08;
constexpr uint8_t kFolderBit = 0x10;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t{le16(p)} | uint32_t{le16(p + 2)} << 16; }

uint64_t clustersFor(uint64_t bytes, uint64_t clusterBytes) { return (bytes + clusterBytes - 1) / clusterBytes; }

uint64_t folderClusters(size_t slots, uint64_t clusterBytes) {
  return std::max<uint64_t>(1, clustersFor(slots * kSlotBytes, clusterBytes));
}

struct Refusal {
  FatTreeCopy::Outcome outcome;
  std::string why;
};

// Why no tree of the volume `parser` read can be planned, if none can.
std::optional<Refusal> unplannable(const CFatParse& parser, uint64_t partitionBytes, const CloneLayout::EfiVolume& room) {
  using Outcome = FatTreeCopy::Outcome;
  const std::optional<CFatParse::Layout> layout = parser.GetLayout();
  if (!parser.HasBootSector()) return Refusal{Outcome::Unreadable, "its boot sector cannot be read"};
  if (!layout) return Refusal{Outcome::NotFat, "its partition holds no FAT16 or FAT32 volume"};
  if (room.clusterBytes == 0) return Refusal{Outcome::Unreadable, "the target's block size is not known"};
  // The walk checks each cluster against the volume: inside it is inside the partition.
  const uint64_t volumeBytes = layout->totalSectors * layout->bytesPerSector;
  if (volumeBytes > partitionBytes)
    return Refusal{Outcome::PastPartition, "the volume claims " + std::to_string(volumeBytes) +
                                               " bytes, its partition holds " + std::to_string(partitionBytes)};
  return std::nullopt;
}

}  // namespace

struct FatTreeCopy::Walk {
  Walk(BlockSource& device, const CFatParse::Layout& layout, CFatParse& parser, const CloneLayout::EfiVolume& room)
      : device(device),
        l(layout),
        parser(parser),
        room(room),
        clusterBytes(uint64_t{l.sectorsPerCluster} * l.bytesPerSector),
        fat(parser.ActiveFat(&device, layout)),
        endOfChain(l.entryBytes == 2 ? 0xFFF8 : 0x0FFFFFF8),
        bad(l.entryBytes == 2 ? 0xFFF7 : 0x0FFFFFF7) {}

  BlockSource& device;
  const CFatParse::Layout& l;
  CFatParse& parser;
  const CloneLayout::EfiVolume& room;
  const uint64_t clusterBytes;
  FatPages fat;
  const uint32_t endOfChain;
  const uint32_t bad;
  std::unordered_set<uint32_t> folderClusters;  // each read once
  std::deque<std::pair<size_t, std::vector<uint32_t>>> pending;  // folders found, not yet read
  uint64_t need = 0;
  Outcome outcome = Outcome::Planned;
  std::string why;
  std::string refusedPath;

  // A read that failed.
  bool refuse(std::string text) {
    outcome = Outcome::Unreadable;
    why = std::move(text);
    return false;
  }
  // The volume read, and what it holds cannot be copied: said so, with the
  // path where it was found, not taken for a read error.
  bool found(Outcome what, const std::string& path, const std::string& text) {
    outcome = what;
    refusedPath = shown(path);
    why = text;
    return false;
  }
  bool tooLong(const std::string& path) {
    return found(Outcome::FolderTooLong, path,
                 "the folder " + shown(path) + " is longer than FAT allows (65,536 entries)");
  }
  bool damaged(const std::string& path, const std::string& text) { return found(Outcome::Damaged, path, text); }
  static std::string shown(const std::string& path) { return path.empty() ? "/" : path; }
  bool inVolume(uint32_t cluster) const { return cluster >= 2 && cluster <= l.clusters + 1; }

  // Adds `clusters` to the need; false once the target cannot hold it.
  bool takes(uint64_t clusters) {
    need += clusters;
    if (need <= room.clusters) return true;
    outcome = Outcome::TooLarge;
    why = "the files need more than the " + std::to_string(room.clusters * room.clusterBytes) + " bytes the target offers";
    return false;
  }

  // The cluster after `cluster` in the chain of `what` (its kind and path),
  // 0 at the chain's end; nullopt (refused) for a free or bad cluster or
  // one outside the volume.
  std::optional<uint32_t> next(uint32_t cluster, const std::string& what, const std::string& path) {
    const std::optional<uint32_t> entry = fat.entry(cluster);
    if (entry && *entry >= endOfChain) return 0u;  // the chain ends
    if (entry && inVolume(*entry)) return entry;
    if (entry) {
      damaged(path, "the chain of the " + what + " " + shown(path) + " is broken at cluster " + std::to_string(cluster));
    } else {
      refuse("the FAT cannot be read");
    }
    return std::nullopt;
  }

  // The last cluster of the file at `path` is not marked free or bad.
  bool inUse(uint32_t cluster, const std::string& path) {
    const std::optional<uint32_t> entry = fat.entry(cluster);
    if (!entry) return refuse("the FAT cannot be read");
    if (*entry != 0 && *entry != bad) return true;
    return damaged(path, "the chain of the file " + path + " is broken at cluster " + std::to_string(cluster));
  }

  // `path`: the folder's, from the volume's top ("" for the top itself).
  bool folderChain(uint32_t first, std::vector<uint32_t>& out, const std::string& path) {
    for (uint32_t c = first; c != 0;) {
      if (!folderClusters.insert(c).second)
        return damaged(path, "the folder " + shown(path) + " reaches cluster " + std::to_string(c) + " a second time");
      out.push_back(c);
      if (out.size() * clusterBytes > kFolderMaxBytes) return tooLong(path);
      const std::optional<uint32_t> n = next(c, "folder", path);
      if (!n) return false;
      c = *n;
    }
    return true;
  }

  // A file's clusters as far as its size needs, each marked in use: the
  // last one's own entry too, which fsck.fat takes for the end when it reads
  // free or bad, cutting the file short. Past that entry nothing is read: a
  // chain longer than its file, or one whose last link leaves the volume,
  // fsck.fat ends there, keeping every byte of the size.
  bool fileChain(uint32_t first, uint32_t bytes, std::vector<Run>& out, const std::string& path) {
    uint64_t left = clustersFor(bytes, clusterBytes);
    if (left && !inVolume(first))
      return damaged(path, "the file " + path + " of " + std::to_string(bytes) + " bytes starts outside the volume");
    for (uint32_t c = first; left > 0; --left) {
      if (!out.empty() && out.back().first + out.back().count == c) {
        ++out.back().count;
      } else {
        out.push_back({c, 1});
      }
      if (left == 1) return inUse(c, path);
      const std::optional<uint32_t> n = next(c, "file", path);
      if (!n) return false;
      if (*n == 0) return damaged(path, "the chain of the file " + path + " is shorter than its size");
      c = *n;
    }
    return true;
  }

  bool read(const std::vector<uint32_t>& clusters, std::vector<uint8_t>& out) {
    out.resize(clusters.size() * clusterBytes);
    for (size_t i = 0; i < clusters.size();) {
      size_t n = 1;
      while (i + n < clusters.size() && clusters[i + n] == clusters[i] + n) ++n;
      const uint64_t sector = l.dataStart + uint64_t{clusters[i] - 2} * l.sectorsPerCluster;
      if (!parser.GetSectorData(&device, sector, n * clusterBytes, out.data() + i * clusterBytes))
        return refuse("a folder cannot be read");
      i += n;
    }
    return true;
  }
};

FatTreeCopy::Outcome FatTreeCopy::Plan(BlockSource& source, uint64_t partitionBytes,
                                       const CloneLayout::EfiVolume& room, std::string* why) {
  folders_.clear();
  refusedPath_.clear();
  CFatParse parser;
  parser.Init(&source, 0);
  if (const std::optional<Refusal> refusal = unplannable(parser, partitionBytes, room)) {
    if (why) *why = refusal->why;
    return refusal->outcome;
  }
  source_ = *parser.GetLayout();
  Walk walk(source, source_, parser, room);
  folders_.emplace_back();  // the root
  if (source_.entryBytes == 4) {
    std::vector<uint32_t> root;
    if (walk.inVolume(source_.rootCluster) ? walk.folderChain(source_.rootCluster, root, "")
                                           : walk.damaged("", "the top folder starts outside the volume"))
      walk.pending.emplace_back(0, std::move(root));
  } else {
    std::vector<uint8_t> root(source_.rootSectors * source_.bytesPerSector);
    if (parser.GetSectorData(&source, source_.rootStart, root.size(), root.data()) ||
        walk.refuse("the top folder cannot be read"))
      take(walk, 0, root);
  }
  std::vector<uint8_t> bytes;
  while (walk.outcome == Outcome::Planned && !walk.pending.empty()) {
    auto [index, clusters] = std::move(walk.pending.front());
    walk.pending.pop_front();
    if (walk.read(clusters, bytes)) take(walk, index, bytes);
  }
  if (why) *why = walk.why;
  refusedPath_ = walk.refusedPath;
  if (walk.outcome != Outcome::Planned) folders_.clear();
  return walk.outcome;
}

// The live slots of folder `index`, read from its `bytes`; the folders they
// name are queued. A long name goes with the entry right after it, as
// readers join them; long-name slots that a deleted, free or skipped slot,
// or the first slot of a new long name, parts from every entry name nothing
// and stay behind, so the packed target joins no name to an entry it did
// not belong to.
bool FatTreeCopy::take(Walk& walk, size_t index, const std::vector<uint8_t>& bytes) {
  const bool root = index == 0;
  std::vector<Slot> longName;
  for (size_t at = 0; at + kSlotBytes <= bytes.size(); at += kSlotBytes) {
    const uint8_t* e = bytes.data() + at;
    Slot slot;
    std::memcpy(slot.data(), e, kSlotBytes);
    const uint8_t attributes = e[11];
    const bool dot = std::memcmp(e, ".          ", 11) == 0, dotDot = std::memcmp(e, "..         ", 11) == 0;
    if (e[0] == kUnused || e[0] == kDeleted) {
      longName.clear();
    } else if ((attributes & kLongNameMask) == kLongName) {
      if (e[0] & kLastPart) longName.clear();  // readers begin a name anew here
      longName.push_back(slot);
    } else if ((attributes & kVolumeName) || (root && (dot || dotDot))) {
      longName.clear();  // the target keeps its own name; a root has no "." or ".."
    } else {
      Folder& folder = folders_[index];
      folder.slots.insert(folder.slots.end(), longName.begin(), longName.end());
      std::string path;  // the entry's, each name as readers show it
      if (!dot && !dotDot)
        path = folder.path + "/" +
               Utf8Text::fromUtf16(
                   FatNames::EntryName(reinterpret_cast<const uint8_t*>(longName.data()), longName.size(), e));
      longName.clear();
      if (dot || dotDot) {
        (dot ? folder.dot : folder.dotDot) = folder.slots.size();
      } else if (!entry(walk, index, e, path)) {
        return false;
      }
      folders_[index].slots.push_back(slot);
    }
  }
  const size_t slots = folders_[index].slots.size() + (root ? walk.room.rootSlots : 0);
  return walk.takes(folderClusters(slots, walk.room.clusterBytes));
}

// The file or folder of short entry `e`, the next slot of folder `index`,
// at `path`.
bool FatTreeCopy::entry(Walk& walk, size_t index, const uint8_t* e, const std::string& path) {
  Item item;
  item.slot = folders_[index].slots.size();
  const uint32_t first = le16(e + 26) | (walk.l.entryBytes == 4 ? uint32_t{le16(e + 20)} << 16 : 0);
  if (e[11] & kFolderBit) {
    std::vector<uint32_t> clusters;
    if (!walk.inVolume(first)) return walk.damaged(path, "the folder " + path + " starts outside the volume");
    if (!walk.folderChain(first, clusters, path)) return false;
    item.folder = folders_.size();
    Folder& folder = folders_.emplace_back();
    folder.parent = index;
    folder.path = path;
    walk.pending.emplace_back(*item.folder, std::move(clusters));
  } else {
    item.bytes = le32(e + 28);
    if (!walk.takes(clustersFor(item.bytes, walk.room.clusterBytes)) ||
        !walk.fileChain(first, item.bytes, item.runs, path))
      return false;
  }
  folders_[index].items.push_back(std::move(item));
  return true;
}

uint64_t FatTreeCopy::Needs(uint32_t clusterBytes, size_t rootSlots) const {
  uint64_t clusters = 0;
  for (size_t i = 0; i < folders_.size(); ++i) {
    clusters += folderClusters(folders_[i].slots.size() + (i == 0 ? rootSlots : 0), clusterBytes);
    for (const Item& item : folders_[i].items) clusters += clustersFor(item.bytes, clusterBytes);
  }
  return clusters;
}
