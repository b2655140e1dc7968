// IExfatConvertible: what the conversion core needs of the source volume.
//
// The exFAT volume keeps the source's clusters where they are: exFAT cluster
// n is source cluster n, the cluster heap is the source's data area and the
// exFAT FAT takes the place of the source's FAT copy not in use. So the
// core asks for the source's layout, which clusters are free and which bad,
// a check of the whole tree (before anything is written), the raw FAT, and
// the walk over the tree, all read from the FAT in use. Sector numbers are
// relative to the partition.
#pragma once

#include <cstdint>

#include "DiskOperations/LibExFAT/BitmapMarks.h"
#include "DiskOperations/LibExFAT/RecurseDirIterator.h"

struct SourceLayout {
  uint32_t bytesPerSector = 0;
  uint32_t sectorsPerCluster = 0;
  uint64_t reservedSectors = 0;  // the first FAT starts here
  uint64_t fatSectors = 0;       // one FAT copy
  uint32_t numberOfFats = 0;
  uint32_t activeFat = 0;        // the copy in use, from 0: the one read
  uint64_t dataStart = 0;        // the first sector of cluster 2
  uint32_t clusterCount = 0;     // clusters 2 .. clusterCount + 1
  uint32_t rootCluster = 0;
};

struct TreeFacts {
  uint64_t entries = 0;         // files, directories and the label handed out
  uint64_t dirClusters = 0;     // clusters the exFAT directories need, the root included
  uint64_t usedClusters = 0;    // clusters holding file data, within each file's length
};

class IExfatConvertible {
 public:
  virtual ~IExfatConvertible() = default;
  virtual SourceLayout GetLayout() const = 0;
  // Reads the FAT once: the free clusters (entry 0) and the bad ones. 0 or
  // an ExFAT_ERROR (2 read, 4 cancelled).
  virtual int GetClusterUsage(BitmapMarks<uint32_t>* freeClusters, BitmapMarks<uint32_t>* badClusters) = 0;
  // Walks the whole tree without writing: every chain is followed and
  // claimed, so a loop, a cross-link, a chain shorter than its file, a name
  // clash or an encrypted entry stops here. Sizes the exFAT directories.
  virtual int CheckTree(TreeFacts* facts) = 0;
  // The exFAT size in bytes of the directory that starts at the cluster
  // (the root included), known after CheckTree.
  virtual uint64_t GetDirBytes(uint32_t firstCluster) const = 0;
  // `count` sectors of the FAT in use from its sector `first`; false on a read failure.
  virtual bool ReadFatSectors(uint64_t first, uint32_t count, uint8_t* out) = 0;
  virtual RecurseDirIterator GetDirEntryIterator() = 0;
};
