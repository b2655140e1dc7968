// CExFatParse: which clusters of an exFAT volume are free.
//
// Reads the boot sector, follows the root directory's cluster chain to the
// allocation-bitmap entry and reads the bitmap through its own chain. Every
// value is bounded before use: a boot sector whose regions do not fit the
// volume, a chain that leaves the cluster heap, loops or ends early, a
// volume with two FATs (whose bitmaps this reader does not choose between),
// a missing or short bitmap, or a read that does not return every byte
// makes the reader refuse instead of guessing. It only reads.
//
// GetCleanState reads the boot sector's VolumeFlags: VolumeDirty (bit 1) is
// set while the volume is mounted and its metadata may be in flux,
// MediaFailure (bit 2) once the medium reported errors; either is Dirty.
//
// GetMapAgreement walks the directory tree from the root: the clusters of
// every stream (through its FAT chain, or its contiguous run when
// NoFatChain is set), of every other entry whose generic flags say it has
// clusters (a benign primary's at bytes 4-5, a secondary's at byte 1, in a
// file's set, under a benign primary or on its own), the root folder's, the allocation bitmap's own and the
// up-case table's must all be marked in the allocation bitmap, and no
// cluster may belong to two of them. It reads the FAT, the bitmap and the
// folders, never a file's data.
//
// Ownership: the BlockSource (a CDiskIO, say) is lent and must outlive the reader. One volume per
// reader; one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/DiskParse/CleanState.h"
#include "FuncLayer/DiskParse/MapAgreement.h"
#include "FuncLayer/DiskParse/UsedRunMap.h"

class BlockSource;

class CExFatParse {
 public:
  struct Layout {
    uint32_t bytesPerSector = 0;
    uint64_t clusterBytes = 0;
    uint64_t fatOffset = 0;     // bytes from the volume's first byte
    uint64_t heapOffset = 0;    // bytes: where cluster 2 begins
    uint32_t clusterCount = 0;  // clusters 2 .. clusterCount + 1 exist
    uint32_t rootCluster = 0;
    uint64_t volumeBytes = 0;
    uint16_t volumeFlags = 0;
  };

  // `firstBlock`: the volume's first block on `device`.
  void Init(BlockSource* device, uint64_t firstBlock);
  // The checked layout when the boot sector is an exFAT one that makes sense.
  std::optional<Layout> GetLayout() const { return m_layout; }

  // Runs of free clusters: first cluster number (from 2) -> count. False,
  // with `free` untouched, when the bitmap cannot be found or trusted.
  bool GetFreeClusters(UsedRunMap& free);
  // Unreadable when the boot sector is not a sound exFAT one.
  CleanState GetCleanState() const;
  // `why` gets the first disagreement in words.
  MapAgreement GetMapAgreement(std::string* why = nullptr);

 private:
  bool readBoot();
  // The clusters of the chain from `first`, at most `limit` of them.
  bool chain(uint32_t first, uint64_t limit, std::vector<uint32_t>& clusters);
  bool findBitmap(uint32_t& first, uint64_t& length);
  bool read(uint64_t offset, void* buffer, uint64_t length);
  // The allocation bitmap, one bit per cluster from cluster 2.
  bool readBitmap(std::vector<uint8_t>& bits);

  BlockSource* m_pDiskIo = nullptr;
  uint64_t m_firstBlock = 0;
  std::optional<Layout> m_layout;
};
