// FatTreeCopy: the folders and files of a FAT volume, copied below their
// names into the empty FAT32 volume of another partition. Every directory
// entry goes over as its own 32 bytes (short name, long-name slots,
// attributes, times, case bits) with only its cluster number changed, so a
// name arrives as the source's bytes whatever characters, code page or
// UTF-16 units it holds, and two names no tool would tell apart stay two.
//
// Plan reads the source's tree from its own directory entries before
// anything is written: every live slot of every folder cluster (past a 0x00
// mark too, as the check tools and the Linux driver read), folders' chains
// to their end, files' chains as far as their sizes need (the last
// cluster's own FAT entry too, which must not read free or bad). A tree it cannot
// read whole is refused, each as what it is, since the volume read without
// error: a partition that holds no FAT16 or FAT32 volume; a volume that
// claims more sectors than its partition holds (the check tool cannot read
// its end, nor the copy a file there); a damaged volume, named by the path
// of the file or folder where it is found: a chain that leaves the volume,
// meets a free or bad cluster or ends short, a folder reached twice, a
// folder entry at cluster 0; a folder longer than FAT allows (65,536
// entries), which fsck.fat calls clean and Linux reads whole, by its path.
// Only a read that fails is Unreadable. So every cluster of every chain the
// tree names, files' and folders', lies inside the partition, and Write
// reads nothing that Plan has not bounded. What the tree needs on the
// target is worked out for the target's cluster size: each file rounded up
// to whole clusters, each folder its entries' clusters (at least one; the
// root's with the target's own entries). The walk stops as soon as the tree
// needs more than the target offers, so its work is bounded by the target's
// size and the source's folders.
//
// Not carried over: deleted and free slots, long-name slots that no entry
// follows (they name nothing: a deleted, free or skipped slot parts them
// from the next entry, or a new long name begins after them, at a slot
// marked 0x40), and the source's volume name (the target keeps the name it
// was made with). Any other long-name slots go over as they stand, whether
// or not their order and checksums agree, so each reader lists the
// target's names as it lists the source's.
//
// Write puts the planned tree into an empty FAT32 volume (its root holds
// only the volume's name): files' bytes and folders into free clusters
// first, then the FATs and the free-cluster count, the root folder last,
// then the target is flushed. A stop is taken only while files' bytes are
// copied, when a check tool still sees the empty volume. It says which way
// it failed: a read (of the source, or of the target's empty volume), a
// write or flush the target did not take, with the system's words where it
// gave some, or a target it refused.
//
// Ownership: the devices are lent for the length of each call. One thread
// at a time.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/DiskParse/CFatParse.h"
#include "FuncLayer/LibDiskClone/CloneLayout.h"

class BlockSource;
class CDiskIO;
class VolumeReader;

class FatTreeCopy {
 public:
  enum class Outcome { Planned, Unreadable, TooLarge, FolderTooLong, Damaged, PastPartition, NotFat };
  // Refused: the target is not an empty FAT32 volume with room for the
  // tree, or the planned tree does not hold (none was planned).
  enum class Written { Whole, Stopped, ReadFailed, WriteFailed, Refused };

  // Reads the tree of the FAT16 or FAT32 volume that starts at block 0 of
  // `source`, a partition of `partitionBytes`, for a target volume shaped
  // as `room`. `why` gets a refusal in words.
  Outcome Plan(BlockSource& source, uint64_t partitionBytes, const CloneLayout::EfiVolume& room, std::string* why);
  // After FolderTooLong or Damaged, the folder or file where it was found
  // as a path from the volume's top, each name as readers show it
  // ("/EFI/BOOT"; "/" for the top); else empty.
  const std::string& RefusedPath() const { return refusedPath_; }
  // Clusters of `clusterBytes` the planned tree takes, its root folder
  // holding `rootSlots` entries of the target's own besides.
  uint64_t Needs(uint32_t clusterBytes, size_t rootSlots) const;
  // Writes the planned tree, read again from `source`, into the empty FAT32
  // volume at block 0 of `target`. Anything but Whole comes with `why`.
  Written Write(BlockSource& source, CDiskIO& target, const std::atomic<bool>* stop, std::string* why);

 private:
  using Slot = std::array<uint8_t, 32>;
  struct Run {
    uint32_t first = 0;
    uint32_t count = 0;
  };
  struct Item {  // a file or a folder entry of a folder
    size_t slot = 0;             // its short entry among the folder's slots
    uint32_t bytes = 0;          // a file's size
    std::vector<Run> runs;       // a file's source clusters, as far as its size needs
    std::optional<size_t> folder;  // a folder: its index in folders_
    std::vector<Run> placed;     // a file's target clusters, while writing
  };
  struct Folder {
    std::vector<Slot> slots;  // its live entries, in order, as read
    std::vector<Item> items;
    std::optional<size_t> dot, dotDot;  // slots of "." and ".."
    size_t parent = 0;
    std::string path;  // "/EFI/BOOT"; empty for the top
    std::vector<uint32_t> placed;  // its target clusters, while writing
  };
  struct Walk;
  struct Placing;

  bool take(Walk& walk, size_t index, const std::vector<uint8_t>& bytes);
  bool entry(Walk& walk, size_t index, const uint8_t* e, const std::string& path);
  bool place(Placing& to);
  bool copyFiles(VolumeReader& from, Placing& to, const std::atomic<bool>* stop);
  bool writeFolders(Placing& to);
  std::string pathOf(const Folder& folder, const Item& item) const;

  std::vector<Folder> folders_;  // the root first
  CFatParse::Layout source_;
  std::string refusedPath_;
};
