// FatFS: the converter's read-only view of the FAT32 volume of one partition.
//
// Init checks the boot sector and gives the read device its sector size and
// cluster geometry. The conversion core then asks it, as IExfatConvertible,
// for the layout, the free and bad clusters, a check of the whole tree and
// the walk over it. Sectors are relative to the partition, except the data
// runs, which are absolute (partition start + sector). It never writes.
//
// Every chain, the free clusters and the raw FAT come from the one FAT the
// caller names as in use: with FAT32 mirroring off the other copy may be
// stale. Whether the FAT can be trusted at all (clean unmount, no hard error)
// is the caller's question, asked before Init.
//
// The FAT is read through a cache of 512 FAT sectors. Every FAT entry is
// read without its upper four bits. One thread; the device and the bridge
// are lent and must outlive it.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "DiskOperations/Common/CCallBackOperate.h"
#include "DiskOperations/LibExFAT/CachePartitionDevice.h"
#include "DiskOperations/LibExFAT/IExfatConvertible.h"
#include "DiskOperations/LibExFAT/LRUCache.h"
#include "DiskOperations/LibFAT2ExFAT/CFatDbr.h"
#include "FuncLayer/DiskParse/ExFatOnDisk.h"

class FatDirEntryIterator;

class FatFS : public IExfatConvertible {
 public:
  static constexpr uint32_t kEndOfChain = 0x0FFFFFF8;  // and above
  static constexpr uint32_t kBadCluster = 0x0FFFFFF7;
  // The longest folder read, and the most its exFAT entries may take: the
  // largest folder exFAT allows. FAT's 65,536 entries bind only a writer
  // that adds entries; fsck.fat and Linux read a longer folder whole.
  static constexpr uint64_t kMaxDirBytes = exfat::kMaxDirectoryBytes;

  FatFS(CCallBackOperate* callback, CachePartitionDevice* device);
  ~FatFS() override;

  // `activeFat`: the FAT in use, from 0, as CFatParse's layout names it.
  // 0, 2 (a read failed) or 5 (not a FAT32 volume this converter handles,
  // or no such FAT).
  int Init(uint32_t activeFat);

  SourceLayout GetLayout() const override { return m_layout; }
  int GetClusterUsage(BitmapMarks<uint32_t>* freeClusters, BitmapMarks<uint32_t>* badClusters) override;
  int CheckTree(TreeFacts* facts) override;
  uint64_t GetDirBytes(uint32_t firstCluster) const override;
  bool ReadFatSectors(uint64_t first, uint32_t count, uint8_t* out) override;
  RecurseDirIterator GetDirEntryIterator() override;

  std::shared_ptr<FatDirEntryIterator> GetDirEntryIterator(uint32_t cluster);
  // The entry of the cluster (upper four bits dropped); 0 or 2.
  int NextCluster(uint32_t cluster, uint32_t* next);
  bool ReadCluster(void* buffer, uint32_t cluster);
  // Appends the absolute sector runs of the first `maxClusters` clusters of
  // the chain; 0 or 2.
  int GetFileDataRun(uint32_t firstCluster, uint64_t maxClusters, std::vector<BitmapMark<uint64_t>>* runs);
  uint32_t GetSectorsPerCluster() const { return m_layout.sectorsPerCluster; }
  uint32_t GetBytesPerCluster() const { return m_layout.sectorsPerCluster * m_layout.bytesPerSector; }
  uint64_t LogicClusterToPhysSector(uint32_t cluster) const;
  uint32_t RootCluster() const { return m_layout.rootCluster; }
  bool IsHeapCluster(uint32_t cluster) const { return cluster >= 2 && cluster - 2 < m_layout.clusterCount; }
  uint64_t MaxDirClusters() const { return kMaxDirBytes / GetBytesPerCluster(); }
  // The bridge the walk hands a refusal's words to.
  CCallBackOperate* Bridge() const { return m_callback; }

 private:
  int CheckDBR(std::vector<uint8_t>& sector);
  int CheckLayout(uint32_t activeFat);
  uint64_t ActiveFatStart() const;
  DataBuffer FatCacheLoadCallback(uint32_t index);
  // Follows a chain from `first`, claiming every cluster: 0, 2, or 5 for a
  // chain that loops, meets another chain, leaves the volume, runs through a
  // free or bad cluster, is longer than `maxClusters` or shorter than `needed`.
  int ClaimChain(uint32_t first, uint64_t needed, uint64_t maxClusters);
  bool Claim(uint32_t cluster);

  CCallBackOperate* m_callback;
  CachePartitionDevice* m_device;
  std::shared_ptr<CFatDbr> m_dbr;
  LRUCache<uint32_t, DataBuffer> m_fatCache;
  SourceLayout m_layout;
  std::vector<uint64_t> m_claimed;  // one bit per cluster, filled by CheckTree
  std::unordered_map<uint32_t, uint64_t> m_dirBytes;
};
