// ExfatCreator: turns the FAT32 file system of one partition into exFAT in
// place, keeping every file where it is.
//
// The exFAT volume reuses the FAT32 clusters one for one (CExFatFormatter),
// so no file data moves. What the conversion writes:
//  1. nothing, until the whole source tree has been checked (loops,
//     cross-links, damaged chains, name clashes and encrypted entries stop
//     it here) and the space for the new metadata has been found;
//  2. the new directories (no entry set in more than two clusters, as
//     EntrySetPlacement lays them out), the allocation bitmap and the
//     up-case table, all in clusters the FAT32 volume does not use, then a
//     flush: the FAT32 volume is still intact and valid;
//  3. in one write, the main and backup boot regions and the exFAT FAT over
//     a FAT32 FAT copy, then a flush: from here on the volume is exFAT.
// A failure or a cancel before step 3 leaves the FAT32 volume as it was.
//
// Start returns an ExFAT_ERROR. Progress goes through the bridge as child
// operations 4098 (check), 4099 (directories), 4100 (metadata written) and
// 4101 (switch). One thread; devices, bridge and source are lent.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "DiskOperations/Common/CCallBackOperate.h"
#include "DiskOperations/LibExFAT/BitmapMarks.h"
#include "DiskOperations/LibExFAT/CExFatFormatter.h"
#include "DiskOperations/LibExFAT/CachePartitionDevice.h"
#include "DiskOperations/LibExFAT/IExfatConvertible.h"

class ExfatCreator {
 public:
  static constexpr uint64_t kMinimumBytes = 0xC800000;  // 200 MiB: the partition and its free space

  ExfatCreator(CCallBackOperate* callback, CachePartitionDevice* src, CachePartitionDevice* dst);
  int Start(IExfatConvertible* source);

  // For tests: where the new metadata went.
  const std::vector<uint32_t>& RootClusters() const { return m_rootClusters; }

 private:
  int Init(IExfatConvertible* source);
  int CalUnusedSpace();
  int Convert(IExfatConvertible* source);
  int CreateMetaDirEntry(IExfatConvertible* source);
  int CreateDirTree(ConversionEntry* entry, uint32_t sourceCluster);
  int ConvertFile(ConversionEntry* entry);
  int UpdateSubDir(ConversionEntry* entry, uint32_t sourceCluster);
  int WriteEntrySet(ConversionEntry* entry);
  int BeginDir(uint32_t sourceCluster);
  int AddEntrySet(const uint8_t* bytes, size_t length);
  int AddDirEntry(const uint8_t* bytes, size_t length);
  int EndFillDir();
  int AllocClusterForDir(uint64_t bytes, std::vector<uint32_t>* clusters);
  int WriteCluster(uint32_t cluster, const uint8_t* buffer);
  int UpdateProgress(uint64_t n);
  int ConvertDataRun(ConversionEntry* entry, std::vector<BitmapMark<uint32_t>>* runs);
  int WriteMetadata();
  int WriteHeader(IExfatConvertible* source);
  void MarkRuns(const std::vector<BitmapMark<uint32_t>>& runs);

  CachePartitionDevice* m_srcDevice;
  CachePartitionDevice* m_dstDevice;
  CCallBackOperate* m_callback;
  std::shared_ptr<CExFatFormatter> m_formatter;
  SourceLayout m_layout;
  TreeFacts m_facts;
  BitmapMarks<uint32_t> m_freeClusters;
  BitmapMarks<uint32_t> m_badClusters;
  std::vector<uint32_t> m_rootClusters;
  // FAT32 first cluster of a directory -> the exFAT clusters it was given,
  // until its own entries are written.
  std::map<uint32_t, std::vector<uint32_t>> m_dirMap;
  // The directory being filled.
  bool m_dirOpen = false;
  std::vector<uint32_t> m_curDirClusters;
  size_t m_curDirIndex = 0;
  uint64_t m_curClusterOffset = 0;
  DataBuffer m_clusterBuf;
  uint64_t m_processed = 0;
  uint32_t m_lastPercent = 0;
};
