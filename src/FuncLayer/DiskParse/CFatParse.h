// CFatParse: which sectors of a FAT16 or FAT32 volume hold data.
//
// Reads the boot sector and the FAT in use. The map it fills starts with one
// run over the reserved sectors, every FAT and (FAT16) the root directory,
// followed by one run per stretch of used clusters, cluster c lying at
// data start + (c - 2) x sectors per cluster. Sectors are the volume's own
// (bytes per sector of the boot sector), counted from its first sector.
//
// The type comes from the label at offset 54 ("FAT16") or 82 ("FAT32") and
// must agree with the layout: FAT16 has a root directory, a 16-bit FAT size
// and at least 4085 clusters (fewer are FAT12, which this reader does not
// read); FAT32 has neither root entries nor a 16-bit FAT size. The size is
// the 16-bit total when set, else the 32-bit one. Entries past the last
// cluster are ignored. A sector that cannot be read makes GetBitmap fail
// rather than count as free.
//
// The FAT in use is the first, except on FAT32 with mirroring off (bit 7 of
// BPB_ExtFlags): then it is the one bits 0-3 name, and the others may be
// stale. A named FAT that does not exist makes the layout unreadable.
//
// GetCleanState reads the marks of an unclean unmount: bit 0 of the boot
// sector's state byte (offset 0x25 on FAT16, 0x41 on FAT32), set while the
// volume is mounted, and in FAT entry 1 of the FAT in use the clean-shutdown
// bit (0x8000 on FAT16, 0x08000000 on FAT32), clear while it is mounted, and
// the hard-error bit (0x4000, 0x04000000), cleared once the medium failed.
//
// GetMapAgreement walks the directory tree from the root, as a check tool
// does: every entry's chain through the FAT in use must run over clusters
// of the volume that are marked used, end with an end-of-chain mark, and be
// at least as long as its size needs (a folder's chain has no size and is as
// long as it is; clusters past a file's end are marked used, so they are no
// harm to a writer). No cluster may belong to two chains, nor a folder hold
// itself. It reads the FAT and the folders, never a file's data; `why` gets
// the first disagreement in words.
//
// Ownership: the BlockSource (a CDiskIO, say) is lent and must outlive the reader. One volume per
// reader; one thread at a time. It only reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "FuncLayer/DiskParse/CleanState.h"
#include "FuncLayer/DiskParse/FatPages.h"
#include "FuncLayer/DiskParse/MapAgreement.h"
#include "FuncLayer/DiskParse/UsedRunMap.h"

class BlockSource;

class CFatParse {
 public:
  // The checked geometry of the volume, in its own sectors.
  struct Layout {
    uint32_t bytesPerSector = 0;
    uint32_t sectorsPerCluster = 0;
    uint64_t fatStart = 0;      // the reserved sectors
    uint64_t fatSectors = 0;    // one FAT
    uint32_t activeFat = 0;     // the FAT in use, from 0
    uint64_t rootStart = 0;     // FAT16: the root directory's first sector
    uint64_t rootSectors = 0;   // FAT16: its length; 0 on FAT32
    uint32_t rootCluster = 0;   // FAT32: the root directory's first cluster
    uint64_t dataStart = 0;     // first sector of cluster 2
    uint64_t totalSectors = 0;
    uint64_t clusters = 0;      // clusters 2 .. clusters + 1 exist
    uint32_t entryBytes = 0;    // 2 or 4
  };

  // `firstSector`: the volume's first block on `device`.
  void Init(BlockSource* device, uint64_t firstSector);
  bool SetDbrInfo(BlockSource* device);
  // `length` bytes from the volume's sector `sector`.
  bool GetSectorData(BlockSource* device, uint64_t sector, uint64_t length, void* buffer);

  bool IsFat16() const;
  bool IsFat32() const;
  // The layout when the boot sector is a FAT16 or FAT32 one that makes sense.
  std::optional<Layout> GetLayout() const;
  // The boot sector could be read, whatever it holds.
  bool HasBootSector() const { return m_bHaveDbr; }

  // Inserts the used runs into `runs` (an existing start keeps its count).
  // False, with `runs` untouched, for any other volume or an unreadable FAT.
  bool GetBitmap(UsedRunMap& runs);
  // Dirty when a mark says the volume was not cleanly unmounted or met a
  // hard error; Unreadable for any other volume or when the first sector of
  // the FAT in use cannot be read.
  CleanState GetCleanState();
  MapAgreement GetMapAgreement(std::string* why = nullptr);
  // The entries of the FAT in use of the volume `layout` describes, read
  // through this reader from `device` (both must outlive the pages).
  FatPages ActiveFat(BlockSource* device, const Layout& layout);

 private:
  bool ParseDataBit(const Layout& layout, UsedRunMap& runs);
  static uint64_t activeFatStart(const Layout& layout);

  uint8_t m_dbr[512] = {};
  BlockSource* m_pDiskIo = nullptr;
  uint64_t m_u64StartSector = 0;
  bool m_bHaveDbr = false;
};
