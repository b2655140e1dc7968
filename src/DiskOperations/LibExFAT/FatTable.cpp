/*
 * Turns cluster links, given in any order, into the bytes of successive FAT sectors. The adding
 * methods only fill three lists; PreIteration sorts them and resets the cursors, so it must run
 * after the last addition and before the first NextSector. NextSector moves one cursor per list
 * forward and never back, so a full pass sweeps each list once.
 */
#include "DiskOperations/LibExFAT/FatTable.h"

#include <algorithm>

#include "DiskOperations/LibExFAT/ExfatOnDisk.h"

namespace {

void putLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

void FatTable::AppendDataRun(uint32_t start, uint32_t count) {
  if (count) m_runs.emplace_back(start, count);
}

void FatTable::AppendDataRunAndMarkTail(uint32_t start, uint32_t count) {
  if (!count) return;
  AppendDataRun(start, count);
  // The run alone would link its last cluster onward, and the tail overwrites that link: {5, 3}
  // lays 5->6, 6->7 and 7->8, then 7 becomes the end mark.
  m_tails.push_back(start + count - 1);
}

void FatTable::SetNextCluster(uint32_t cluster, uint32_t next) {
  if (next == ExfatFat::kEnd) {
    m_tails.push_back(cluster);
  } else if (next == cluster + 1) {
    // Links given in ascending order grow one run instead of adding an element each.
    if (!m_runs.empty() && m_runs.back().end() == cluster) {
      ++m_runs.back().count;
    } else {
      m_runs.emplace_back(cluster, 1);
    }
  } else {
    m_nextEntries.push_back({cluster, next});
  }
}

void FatTable::PreIteration() {
  std::sort(m_runs.begin(), m_runs.end());
  // Stable, so two links given for one cluster keep their order and the later one is written last.
  std::stable_sort(m_nextEntries.begin(), m_nextEntries.end());
  std::sort(m_tails.begin(), m_tails.end());
  m_curSector = 0;
  m_runCursor = m_nextCursor = m_tailCursor = 0;
  m_runDone = 0;
}

void FatTable::NextSector(uint8_t* sector) {
  const uint32_t perSector = (1u << m_bytesPerSectorShift) / 4;
  const uint64_t first = uint64_t{m_curSector} * perSector;
  const uint64_t end = first + perSector;
  auto put = [&](uint64_t cluster, uint32_t value) { putLe32(sector + (cluster - first) * 4, value); };
  while (m_runCursor < m_runs.size()) {
    const auto& run = m_runs[m_runCursor];
    uint64_t cluster = uint64_t{run.start} + m_runDone;
    if (cluster < first) {  // a run that began before this sector (sorted input never has one)
      m_runDone += static_cast<uint32_t>(std::min<uint64_t>(first - cluster, run.count - m_runDone));
      cluster = uint64_t{run.start} + m_runDone;
    }
    for (; m_runDone < run.count && cluster < end; ++m_runDone, ++cluster) put(cluster, static_cast<uint32_t>(cluster + 1));
    // The sector is full but the run is not: the cursor stays and m_runDone remembers the place.
    // With 128 entries per sector, run {100, 60} lays 28 links here and the other 32 in the next
    // sector.
    if (m_runDone < run.count) break;
    ++m_runCursor;
    m_runDone = 0;
  }
  // Single links go in after the runs and chain ends after both, and this order is what lets them
  // overwrite a run's link.
  for (; m_nextCursor < m_nextEntries.size() && m_nextEntries[m_nextCursor].cluster < end; ++m_nextCursor) {
    if (m_nextEntries[m_nextCursor].cluster >= first) put(m_nextEntries[m_nextCursor].cluster, m_nextEntries[m_nextCursor].next);
  }
  for (; m_tailCursor < m_tails.size() && m_tails[m_tailCursor] < end; ++m_tailCursor) {
    if (m_tails[m_tailCursor] >= first) put(m_tails[m_tailCursor], ExfatFat::kEnd);
  }
  ++m_curSector;
}
