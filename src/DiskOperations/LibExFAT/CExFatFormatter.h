// CExFatFormatter: the geometry of the exFAT volume that replaces a FAT32
// volume in place, and the writer of its metadata.
//
// Geometry: the cluster heap is the FAT32 data area (exFAT cluster n is
// FAT32 cluster n), the single exFAT FAT takes the place of the FAT32 FAT not
// in use (the second, unless FAT32 mirroring is off and the second is the
// one in use; it must then start at sector 24 or later), and the allocation
// bitmap and up-case table get clusters the FAT32 volume does not use. So
// the conversion moves no data, and until the main boot sector is written
// the FAT32 volume keeps the FAT it reads whole.
//
// Writes: WriteBitmapProc and WriteUpcaseTableProc queue their clusters on
// the write device; WriteFatTableProc is the switch, made after everything
// else has reached the disk, in steps each synced before the next: the exFAT
// FAT, the backup boot region, main boot sectors 1 to 11, and main boot
// sector 0 alone. On a FAT32 volume of fewer than 24 reserved sectors the
// backup region (sectors 12 to 23) overlaps the first FAT, so it is written
// last, after sector 0; fewer than 12 reserved sectors cannot take the main
// region and are refused by Init. Sectors 1 to 10 of both boot regions keep
// the FAT32 volume's own bytes (its FSInfo and backup boot sector already end
// with the signature an extended boot sector needs), so whatever part of the
// switch a power cut leaves on the disk, a reader finds the FAT32 volume (its
// FAT not in use stale at worst, which a check repairs from the one in use)
// or the exFAT one. One thread.
#pragma once

#include <cstdint>
#include <memory>

#include "DiskOperations/Common/CCallBackOperate.h"
#include "DiskOperations/Common/DataBuffer.h"
#include "DiskOperations/LibExFAT/CachePartitionDevice.h"
#include "DiskOperations/LibExFAT/ExfatOnDisk.h"
#include "DiskOperations/LibExFAT/FatTable.h"
#include "DiskOperations/LibExFAT/IExfatConvertible.h"

struct EXFAT_FORMAT_PARAMETER {
  CachePartitionDevice* device = nullptr;  // receives every write
  uint64_t totalSectors = 0;
  uint64_t startSector = 0;
  uint32_t sectorsPerCluster = 0;
  CCallBackOperate* callback = nullptr;
};

class CExFatFormatter {
 public:
  explicit CExFatFormatter(const EXFAT_FORMAT_PARAMETER& parameter);
  virtual ~CExFatFormatter() = default;

  // Plans the geometry over the source's layout; false when it cannot hold
  // an exFAT volume (the reason is logged).
  bool Init(const SourceLayout& source);

  uint32_t FatOffset() const { return m_fatOffset; }
  uint32_t FatLength() const { return m_fatLength; }
  uint32_t ClusterHeapOffset() const { return m_heapOffset; }
  uint32_t ClusterCount() const { return m_clusterCount; }
  uint32_t BitmapClusters() const { return m_bitmapClusters; }
  uint32_t UpcaseClusters() const { return m_upcaseClusters; }
  uint32_t BytesPerCluster() const { return m_bytesPerCluster; }
  uint64_t LogicClusterToPhysSector(uint32_t cluster) const {
    return m_heapOffset + (uint64_t{cluster - 2} << m_sectorsPerClusterShift);
  }
  std::shared_ptr<ExFat_Dbr> GetDbr() const { return m_dbr; }

  void SetBitmapStartCluster(uint32_t cluster) { m_bitmapFirstCluster = cluster; }
  void SetUpcaseStartCluster(uint32_t cluster) { m_upcaseFirstCluster = cluster; }
  void SetRootDirStartCluster(uint32_t cluster);
  // Marks `count` clusters from cluster 2 + position as allocated.
  void SetBits(uint32_t position, uint32_t count);
  bool GetBit(uint32_t position) const;
  void AppendDataRun(uint32_t start, uint32_t count) { m_fatTable.AppendDataRun(start, count); }
  void SetNextCluster(uint32_t cluster, uint32_t next) { m_fatTable.SetNextCluster(cluster, next); }
  // A chain through whole runs, ended after the last.
  void SetChain(const std::vector<BitmapMark<uint32_t>>& runs);

  DataBuffer CreateBitmapDirEntry() const;
  DataBuffer CreateUpCaseDirEntry() const;

  // Queue the bitmap's and the up-case table's clusters; false when the
  // device refused.
  bool WriteBitmapProc();
  bool WriteUpcaseTableProc();
  // The twelve sectors of a boot region (both regions are identical), over
  // `head`, the volume's first twelve sectors as they are.
  DataBuffer BuildBootRegion(const DataBuffer& head);
  // The switch, after the queue has been flushed: reads the FAT32 FAT in
  // use through `source`, writes boot regions and exFAT FAT, syncs. 0, 2 or 3.
  int WriteFatTableProc(IExfatConvertible* source, CachePartitionDevice* reader);

 private:
  bool ConstructDbr(const SourceLayout& source);
  uint32_t PercentInUse() const;
  // Turns a FAT32 FAT sector into the exFAT one: end and bad marks, the two
  // reserved entries, nothing past the heap.
  void TranslateFatSector(uint64_t index, uint8_t* sector) const;
  int WriteFatRegion(IExfatConvertible* source);
  // Writes `count` sectors of `buffer` at `sector` and syncs; 0 or 3.
  int WriteAndSync(const uint8_t* buffer, uint64_t sector, uint32_t count);

  uint64_t m_totalSectors;
  uint64_t m_startSector;
  uint32_t m_sectorsPerCluster;
  uint32_t m_sectorsPerClusterShift = 0;
  uint32_t m_bytesPerSector;
  uint32_t m_bytesPerSectorShift = 0;
  uint32_t m_bytesPerCluster = 0;
  uint32_t m_fatOffset = 0;
  uint32_t m_fatLength = 0;
  uint32_t m_heapOffset = 0;
  uint32_t m_clusterCount = 0;
  uint64_t m_sourceFatStart = 0;  // the FAT32 FAT in use
  uint32_t m_bitmapFirstCluster = 0;
  uint32_t m_bitmapClusters = 0;
  uint64_t m_bitmapBytes = 0;
  uint32_t m_upcaseFirstCluster = 0;
  uint32_t m_upcaseClusters = 0;
  uint32_t m_rootDirCluster = 0;
  DataBuffer m_bitmap;
  FatTable m_fatTable;
  CachePartitionDevice* m_device;
  std::shared_ptr<ExFat_Dbr> m_dbr;
  CCallBackOperate* m_callback;
};
