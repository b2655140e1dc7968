// FatTreeCopy: writing the planned tree into the target's empty FAT32 volume.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/DiskParse/FatNames.h"
#include "FuncLayer/DiskParse/FatOnDisk.h"
#include "FuncLayer/DiskParse/VolumeReader.h"
#include "FuncLayer/LibDiskClone/FatTreeCopy.h"
#include "FuncLayer/Public/Utf8Text.h"

namespace {

constexpr uint64_t kChunkBytes = 4u << 20;
constexpr uint64_t kFatMaxBytes = 64u << 20;  // the disk tool's EFI volume has a FAT of 1.6 MB
constexpr uint32_t kEntryMask = 0x0FFFFFFF;   // FAT32 keeps the top four bits of an entry
constexpr uint32_t kEndOfChain = 0x0FFFFFFF;
constexpr uint32_t kFsInfoLead = 0x41615252;
constexpr uint32_t kFsInfoMiddle = 0x61417272;
constexpr size_t kFsInfoMiddleAt = 484;
constexpr size_t kFsInfoFreeAt = 488;
constexpr size_t kFsInfoNextAt = 492;
constexpr uint32_t kNoHint = 0xFFFFFFFF;
constexpr uint8_t kLongNameMask = 0x3F;
constexpr uint8_t kLongName = 0x0F;
constexpr uint8_t kVolumeName = 0x08;

// Puts the value together byte by byte, so the pointer needs no alignment and the host's byte
// order does not matter.
uint32_t le32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// What the system said of a transfer that moved less than asked (a read's
// errno taken right after it, cleared before it; the target's own record of
// the write it did not take): a short one says nothing.
std::string systemWords(int err) { return err ? std::strerror(err) : "fewer bytes moved than asked"; }

// The cluster number is split in two: its high half goes to bytes 20 and 21, its low half to 26
// and 27, each low byte first. Cluster 0x00012345 is stored as 01 00 and 45 23. Both halves are
// written each time, so nothing of the source's number stays in the entry.
void putCluster(uint8_t* entry, uint32_t cluster) {
  entry[20] = static_cast<uint8_t>(cluster >> 16);
  entry[21] = static_cast<uint8_t>(cluster >> 24);
  entry[26] = static_cast<uint8_t>(cluster);
  entry[27] = static_cast<uint8_t>(cluster >> 8);
}

}  // namespace

// The target volume: its layout, its FAT in memory while clusters are
// taken, and the writes.
struct FatTreeCopy::Placing {
  explicit Placing(CDiskIO& target) : target(target) {}

  CDiskIO& target;
  CFatParse::Layout l;
  uint64_t clusterBytes = 0;
  uint32_t fats = 0;
  std::vector<uint8_t> fat;     // the FAT in use
  std::vector<uint8_t> fsInfo;  // empty when the volume has none
  uint64_t fsInfoSector = 0;
  std::vector<Slot> own;        // the root's entries of the target's own (its name)
  // It only moves up. Clusters behind it were found in use or handed out, and none is given back
  // during a write.
  uint32_t cursor = 2;          // the search for a free cluster goes on from here
  Written failure = Written::Whole;
  std::string why;

  // Returns false so that a step can end with "return fail(...)"; Write then skips the later steps
  // and reports what is kept here.
  bool fail(Written what, std::string text) {
    failure = what;
    why = std::move(text);
    return false;
  }
  uint32_t entry(uint32_t c) const { return le32(fat.data() + uint64_t{c} * 4) & kEntryMask; }
  // The value is OR-ed in unmasked, so it must fit in 28 bits. An entry of 0xF0000000 set to 5
  // becomes 0xF0000005.
  void set(uint32_t c, uint32_t value) {
    uint8_t* p = fat.data() + uint64_t{c} * 4;
    put32(p, (le32(p) & ~kEntryMask) | value);
  }
  // Cluster numbers start at 2, so a smaller number must not come in here. With data from sector
  // 2048, 8 sectors a cluster and 512-byte sectors, cluster 5 lies at (2048 + 3 * 8) * 512 =
  // 1,060,864.
  uint64_t offsetOf(uint32_t cluster) const {
    return (l.dataStart + uint64_t{cluster - 2} * l.sectorsPerCluster) * l.bytesPerSector;
  }

  // A free cluster, chained after `after` (0: a chain's first).
  std::optional<uint32_t> take(uint32_t after) {
    // The valid numbers are 2 to clusters + 1, since the first two FAT entries stand for no
    // cluster.
    for (; cursor <= l.clusters + 1; ++cursor) {
      if (entry(cursor) != 0) continue;
      set(cursor, kEndOfChain);
      // The former last cluster, until now an end of chain, is made to point at the new one.
      if (after) set(after, cursor);
      return cursor++;
    }
    return std::nullopt;
  }

  // Takes bytes, while WriteAt takes a block number, so offset and length must both be whole
  // blocks. With 4096-byte blocks, offset 16,384 is block 4 and offset 16,896 is refused. The size
  // is tested for zero first because the remainders divide by it.
  bool write(uint64_t offset, const uint8_t* data, uint64_t length) {
    const int block = target.GetBlockSize();
    if (block <= 0 || offset % static_cast<uint64_t>(block) || length % static_cast<uint64_t>(block))
      return fail(Written::Refused, "a write does not fall on the target's blocks");
    if (target.WriteAt(offset / static_cast<uint64_t>(block), data, length) == static_cast<int64_t>(length)) return true;
    return fail(Written::WriteFailed, "the target disk did not take a write at byte " + std::to_string(offset) +
                                          " of its EFI volume: " + systemWords(target.WriteError()));
  }

  // The layout, the FAT, the free-cluster sector and the root's own entries of an empty FAT32 volume.
  bool open() {
    CFatParse parser;
    parser.Init(&target, 0);
    const std::optional<CFatParse::Layout> layout = parser.GetLayout();
    // Everything after this works on four-byte FAT entries, so a FAT16 target has to stop here.
    if (!layout || layout->entryBytes != 4)
      return fail(Written::Refused, "the target's EFI partition holds no FAT32 volume");
    l = *layout;
    clusterBytes = uint64_t{l.sectorsPerCluster} * l.bytesPerSector;
    uint8_t boot[512];
    VolumeReader reader(&target, 0);
    if (!reader.Read(0, boot, sizeof boot)) return fail(Written::ReadFailed, "the target's EFI volume cannot be read");
    FatBpb bpb;
    Fat32Extension ext;
    std::memcpy(&bpb, boot, sizeof bpb);
    std::memcpy(&ext, boot + sizeof bpb, sizeof ext);
    fats = bpb.numFats;
    const uint64_t fatBytes = l.fatSectors * l.bytesPerSector;
    // Checked before the resize, so the size a boot sector claims cannot ask for more memory than
    // the limit.
    if (fatBytes > kFatMaxBytes) return fail(Written::Refused, "the target's FAT is larger than an EFI volume's");
    fat.resize(fatBytes);
    // Only the FAT in use is read; writeFolders later puts this one image over every copy, which
    // makes them agree.
    if (!parser.GetSectorData(&target, l.fatStart + uint64_t{l.activeFat} * l.fatSectors, fatBytes, fat.data()))
      return fail(Written::ReadFailed, "the target's FAT cannot be read");
    fsInfoSector = ext.fsInfoSector;
    fsInfo.resize(l.bytesPerSector);
    // The sector is optional: when it is not between the boot sector and the first FAT, cannot be
    // read or lacks its marks, the buffer is emptied and writeFolders leaves it alone. The range
    // is tested first, so a bad number is never read.
    if (fsInfoSector == 0 || fsInfoSector >= l.fatStart ||
        !parser.GetSectorData(&target, fsInfoSector, fsInfo.size(), fsInfo.data()) || le32(fsInfo.data()) != kFsInfoLead ||
        le32(fsInfo.data() + kFsInfoMiddleAt) != kFsInfoMiddle) {
      fsInfo.clear();
    }
    // Comes last because readRoot follows the root's chain through the FAT loaded above.
    return readRoot(parser);
  }

  // The root of an empty volume: one chain, nothing in it but the volume's name.
  bool readRoot(CFatParse& parser) {
    if (l.rootCluster < 2 || l.rootCluster > l.clusters + 1)
      return fail(Written::Refused, "the target has no root folder");
    std::vector<uint8_t> bytes(clusterBytes);
    // An end-of-chain value lies above the last cluster number and ends the loop after one pass. A
    // second pass means that the root has a second cluster, which an empty volume is not expected
    // to have.
    for (uint32_t c = l.rootCluster, n = 0; c >= 2 && c <= l.clusters + 1; c = entry(c), ++n) {
      if (n > 0) return fail(Written::Refused, "the target's root folder is not empty");
      if (!parser.GetSectorData(&target, offsetOf(c) / l.bytesPerSector, bytes.size(), bytes.data()))
        return fail(Written::ReadFailed, "the target's root folder cannot be read");
    }
    for (size_t at = 0; at + sizeof(Slot) <= bytes.size(); at += sizeof(Slot)) {
      const uint8_t* e = bytes.data() + at;
      // A 0x00 mark is skipped and does not end the search, so an entry standing behind one still
      // makes the root count as not empty.
      if (e[0] == 0x00 || e[0] == 0xE5) continue;
      // Long-name slots are tested first: their 0x0F contains the volume-name bit 0x08, so the
      // second test alone would let them pass as a name.
      if ((e[11] & kLongNameMask) == kLongName || !(e[11] & kVolumeName))
        return fail(Written::Refused, "the target's root folder is not empty");
      own.emplace_back();
      std::memcpy(own.back().data(), e, sizeof(Slot));
    }
    return true;
  }
};

FatTreeCopy::Written FatTreeCopy::Write(BlockSource& source, CDiskIO& target, const std::atomic<bool>* stop,
                                         std::string* why) {
  Placing to(target);
  VolumeReader from(&source, 0);
  // The order matters: open loads the layout and FAT that place fills, place gives the clusters
  // that copyFiles writes to, and writeFolders stores the finished FAT. The first step to fail
  // ends the row.
  if (to.open() && place(to) && copyFiles(from, to, stop) && writeFolders(to)) return Written::Whole;
  if (why) *why = to.why;
  return to.failure == Written::Whole ? Written::Refused : to.failure;  // a failure never reads as done
}

// Every folder and file gets its clusters in the FAT in memory; nothing is
// written yet, so a target without room is left as it was.
bool FatTreeCopy::place(Placing& to) {
  if (folders_.empty()) return to.fail(Written::Refused, "no tree was planned");
  // This compares with all clusters of the volume, used or not; if fewer are free, chain below
  // still fails before anything is written.
  if (Needs(static_cast<uint32_t>(to.clusterBytes), to.own.size()) > to.l.clusters)
    return to.fail(Written::Refused, "the files need more than the target's EFI volume offers");
  // Lengthens a list to `count` clusters, going on from its last one if it has any. A count of 0
  // takes nothing.
  auto chain = [&](std::vector<uint32_t>& clusters, uint64_t count) {
    while (clusters.size() < count) {
      const std::optional<uint32_t> c = to.take(clusters.empty() ? 0 : clusters.back());
      if (!c) return to.fail(Written::Refused, "the target's EFI volume is full");
      clusters.push_back(*c);
    }
    return true;
  };
  for (size_t i = 0; i < folders_.size(); ++i) {
    Folder& f = folders_[i];
    const uint64_t slots = f.slots.size() + (i == 0 ? to.own.size() : 0);
    f.placed.clear();
    // The root keeps the cluster the boot sector names, and any further ones are chained after it.
    if (i == 0) f.placed.push_back(to.l.rootCluster);
    // Rounds up to whole clusters, with one as the least: 200 slots are 6,400 bytes and take two
    // clusters of 4,096.
    if (!chain(f.placed, std::max<uint64_t>(1, (slots * sizeof(Slot) + to.clusterBytes - 1) / to.clusterBytes)))
      return false;
    for (Item& item : f.items) {
      if (item.folder) continue;
      std::vector<uint32_t> clusters;
      // The sum is made in 64 bits, so a size close to 4 GiB does not wrap. An empty file gets no
      // cluster.
      if (!chain(clusters, (item.bytes + to.clusterBytes - 1) / to.clusterBytes)) return false;
      item.placed.clear();
      // Neighbours are joined into runs so that copyFiles can write many clusters at once: 10, 11,
      // 12, 20 become {10, 3} and {20, 1}.
      for (uint32_t c : clusters) {
        if (!item.placed.empty() && item.placed.back().first + item.placed.back().count == c) {
          ++item.placed.back().count;
        } else {
          item.placed.push_back({c, 1});
        }
      }
    }
  }
  return true;
}

bool FatTreeCopy::copyFiles(VolumeReader& from, Placing& to, const std::atomic<bool>* stop) {
  std::vector<uint8_t> buffer;
  const uint64_t sourceCluster = uint64_t{source_.sectorsPerCluster} * source_.bytesPerSector;
  auto sourceOffset = [&](uint32_t c) {
    return (source_.dataStart + uint64_t{c - 2} * source_.sectorsPerCluster) * source_.bytesPerSector;
  };
  for (const Folder& f : folders_) {
    for (const Item& item : f.items) {
      // `run` and `within` mark the place in the source and live on across chunks, because source
      // and target runs need not end together, nor need their cluster sizes match.
      uint64_t left = item.bytes, within = 0;
      size_t run = 0;
      for (const Run& r : item.placed) {
        for (uint32_t done = 0; done < r.count;) {
          if (stop && stop->load()) return to.fail(Written::Stopped, "stopped");
          // With 4,096-byte clusters a chunk is at most 1,024 clusters, so a run of 2,500 goes as
          // 1,024, 1,024 and 452. The lower bound of 1 keeps the loop moving if a cluster is
          // larger than a chunk.
          const auto n = static_cast<uint32_t>(std::clamp<uint64_t>(kChunkBytes / to.clusterBytes, 1, r.count - done));
          // Cleared for each chunk, so the space behind a file's end is written as zeros and not
          // as bytes of an earlier chunk.
          buffer.assign(n * to.clusterBytes, 0);
          for (uint64_t filled = 0, want = std::min<uint64_t>(left, buffer.size()); filled < want;) {
            if (run >= item.runs.size()) return to.fail(Written::Refused, "a file's clusters end before its size");
            const uint64_t runBytes = uint64_t{item.runs[run].count} * sourceCluster;
            // A piece ends at the chunk's data or at the source run's end, whichever comes first.
            // For 5,000 bytes in 2,048-byte source clusters with runs {5, 1} and {9, 2}, the
            // pieces are 2,048 and 2,952.
            const uint64_t piece = std::min(want - filled, runBytes - within);
            const uint64_t at = sourceOffset(item.runs[run].first) + within;
            errno = 0;
            const bool read = from.Read(at, buffer.data() + filled, piece);
            // Saved at once, since building the message may change errno.
            const int err = errno;
            if (!read)
              return to.fail(Written::ReadFailed, "a read of the source's EFI volume (" + std::to_string(piece) +
                                                      " bytes at byte " + std::to_string(at) + ", in the file " +
                                                      pathOf(f, item) + ") failed: " + systemWords(err));
            filled += piece;
            left -= piece;
            within += piece;
            if (within == runBytes) ++run, within = 0;
          }
          if (!to.write(to.offsetOf(r.first + done), buffer.data(), buffer.size())) return false;
          done += n;
        }
      }
    }
  }
  return true;
}

// The folders' entries with their new clusters: the subfolders into free
// clusters, then the FATs and the free count, the root last.
bool FatTreeCopy::writeFolders(Placing& to) {
  // By FAT's rule a ".." that leads to the root holds 0, even on FAT32, where the root has a
  // cluster number.
  auto first = [&](size_t folder) { return folder == 0 ? 0u : folders_[folder].placed.front(); };
  auto write = [&](size_t index) {
    const Folder& f = folders_[index];
    // Zeros after the last slot read as the end of the folder.
    std::vector<uint8_t> bytes(f.placed.size() * to.clusterBytes, 0);
    std::vector<Slot> slots = index == 0 ? to.own : std::vector<Slot>{};
    // The target's own entries stand first in the root and shift the planned ones: with one of
    // them, planned slot 3 is written as slot 4.
    const size_t base = slots.size();
    slots.insert(slots.end(), f.slots.begin(), f.slots.end());
    for (const Item& item : f.items) {
      const uint32_t cluster = item.folder ? first(*item.folder) : item.placed.empty() ? 0 : item.placed.front().first;
      putCluster(slots[base + item.slot].data(), cluster);
    }
    if (f.dot) putCluster(slots[base + *f.dot].data(), f.placed.front());
    if (f.dotDot) putCluster(slots[base + *f.dotDot].data(), first(f.parent));
    if (slots.size() * sizeof(Slot) > bytes.size()) return to.fail(Written::Refused, "a folder outgrew its clusters");
    for (size_t i = 0; i < slots.size(); ++i) std::memcpy(bytes.data() + i * sizeof(Slot), slots[i].data(), sizeof(Slot));
    for (size_t i = 0; i < f.placed.size(); ++i) {
      if (!to.write(to.offsetOf(f.placed[i]), bytes.data() + i * to.clusterBytes, to.clusterBytes)) return false;
    }
    return true;
  };
  for (size_t i = 1; i < folders_.size(); ++i) {
    if (!write(i)) return false;
  }
  for (uint32_t k = 0; k < to.fats; ++k) {
    if (!to.write((to.l.fatStart + uint64_t{k} * to.l.fatSectors) * to.l.bytesPerSector, to.fat.data(), to.fat.size()))
      return false;
  }
  if (!to.fsInfo.empty()) {
    uint32_t free = 0;
    // Counted anew from the finished FAT, so a wrong count stored earlier is not carried on.
    for (uint32_t c = 2; c <= to.l.clusters + 1; ++c) free += to.entry(c) == 0;
    put32(to.fsInfo.data() + kFsInfoFreeAt, free);
    // Clusters below the cursor are all in use, which makes it a fitting place for the next
    // search; once it has passed the last cluster, no hint is given.
    put32(to.fsInfo.data() + kFsInfoNextAt, to.cursor <= to.l.clusters + 1 ? to.cursor : kNoHint);
    if (!to.write(to.fsInfoSector * to.l.bytesPerSector, to.fsInfo.data(), to.fsInfo.size())) return false;
  }
  return write(0) && (to.target.DiskSync() == 0 ||
                      to.fail(Written::WriteFailed, "the target disk did not take the writes when flushed: " +
                                                        systemWords(to.target.WriteError())));
}

// The path of a file of `folder`, its name as readers show it: its long
// name's slots stand right before its short entry.
std::string FatTreeCopy::pathOf(const Folder& folder, const Item& item) const {
  // Walks back over the long-name slots. With a short entry in slot 0, long-name slots in 1 and 2
  // and the file's entry in 3, it stops at 1 and EntryName gets two slots.
  size_t first = item.slot;
  while (first > 0 && (folder.slots[first - 1][11] & kLongNameMask) == kLongName) --first;
  const auto* longName = reinterpret_cast<const uint8_t*>(folder.slots.data() + first);
  return folder.path + "/" +
         Utf8Text::fromUtf16(FatNames::EntryName(longName, item.slot - first, folder.slots[item.slot].data()));
}
