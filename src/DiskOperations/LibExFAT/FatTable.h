// FatTable: FAT links collected as runs, single links and chain ends, laid
// over FAT sectors one sector at a time, so memory grows with the number of
// fragments rather than with the number of clusters.
//
// A run {s, n} stands for the links s -> s+1, ..., s+n-1 -> s+n; a single
// link or a chain end of the same cluster, given later, wins over it.
// PreIteration sorts; NextSector then lays the links of sector 0, 1, ...
// over the bytes it is handed. One thread.
#pragma once

#include <cstdint>
#include <vector>

#include "DiskOperations/LibExFAT/BitmapMarks.h"

class FatTable {
 public:
  struct NextEntry {
    uint32_t cluster;
    uint32_t next;
    bool operator<(const NextEntry& other) const { return cluster < other.cluster; }
  };

  void SetBytesPerSectorShift(uint32_t shift) { m_bytesPerSectorShift = shift; }
  void SetSectorCount(uint32_t count) { m_sectorCount = count; }
  void AppendDataRun(uint32_t start, uint32_t count);
  void AppendDataRunAndMarkTail(uint32_t start, uint32_t count);
  void SetNextCluster(uint32_t cluster, uint32_t next);

  void PreIteration();
  bool HasNextSector() const { return m_curSector < m_sectorCount; }
  // Lays this sector's links over `sector` (one sector of bytes) and moves on.
  void NextSector(uint8_t* sector);

 private:
  std::vector<BitmapMark<uint32_t>> m_runs;
  std::vector<NextEntry> m_nextEntries;
  std::vector<uint32_t> m_tails;
  uint32_t m_sectorCount = 0;
  uint32_t m_bytesPerSectorShift = 9;
  uint32_t m_curSector = 0;
  size_t m_runCursor = 0;
  uint32_t m_runDone = 0;  // links of the cursor's run already laid
  size_t m_nextCursor = 0;
  size_t m_tailCursor = 0;
};
