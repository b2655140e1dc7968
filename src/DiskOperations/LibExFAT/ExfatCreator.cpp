/*
 * Start runs four stages in a fixed order: Init measures and reserves space, Convert writes the
 * new directories, WriteMetadata writes the bitmap and up-case table and flushes, and WriteHeader
 * comes last. During Convert the source's walk drives everything: files keep their clusters, which
 * are only renumbered and marked, while directories get new ones from m_freeClusters. One
 * directory is filled at a time in m_clusterBuf, and m_dirMap holds the clusters of those still
 * waiting. Each cluster put to use is also marked in the formatter, so the bitmap can be written
 * only after the walk.
 */
#include "DiskOperations/LibExFAT/ExfatCreator.h"

#include <cstring>
#include <exception>
#include <new>

#include "DiskOperations/LibExFAT/EntrySetPlacement.h"
#include "DiskOperations/LibExFAT/ExfatError.h"
#include "DiskOperations/LibExFAT/Logger.h"

namespace {

// Rounds down: 209715199 bytes, one short of the minimum, shows as 199 MiB.
uint64_t mebibytes(uint64_t bytes) { return bytes >> 20; }

constexpr char kLongerRunAdvice[] =
    ". Make a longer free run (defragment the volume, or move files off it), or copy the files elsewhere, erase "
    "the volume as ExFAT and copy them back";

}  // namespace

// The geometry is copied once, so the source device must already have its sector size and shifts.
// Init, ConvertDataRun and WriteCluster count in these units on the target device.
ExfatCreator::ExfatCreator(CCallBackOperate* callback, CachePartitionDevice* src, CachePartitionDevice* dst)
    : m_srcDevice(src), m_dstDevice(dst), m_callback(callback) {
  m_dstDevice->SetSectorSize(m_srcDevice->GetSectorSize());
  m_dstDevice->SetBytesPerClusterShift(m_srcDevice->BytesPerClusterShift());
  m_dstDevice->SetSectorsPerClusterShift(m_srcDevice->SectPerClusShift());
}

// The first stage that fails ends the run, so WriteHeader is reached only when all before it
// succeeded. Standard exceptions from any stage become error codes here.
int ExfatCreator::Start(IExfatConvertible* source) {
  try {
    if (int result = Init(source); result != EXFAT_SUCCESS) {
      EXFAT_LOG(ERROR, "");
      return result;
    }
    if (int result = Convert(source); result != EXFAT_SUCCESS) {
      EXFAT_LOG(ERROR, "");
      return result;
    }
    if (int result = WriteMetadata(); result != EXFAT_SUCCESS) {
      EXFAT_LOG(ERROR, "");
      return result;
    }
    if (int result = WriteHeader(source); result != EXFAT_SUCCESS) {
      EXFAT_LOG(ERROR, "");
      return result;
    }
    return EXFAT_SUCCESS;
  } catch (const std::bad_alloc& e) {
    // Caught ahead of std::exception, its base class, which would otherwise take it and report
    // EXFAT_UNEXPECTED.
    EXFAT_LOG(ERROR, "Memory allocation failed: ", e.what());
    return EXFAT_OUT_OF_MEMORY;
  } catch (const std::exception& e) {
    EXFAT_LOG(ERROR, "Unknown exception: ", e.what());
    return EXFAT_UNEXPECTED;
  }
}

int ExfatCreator::Init(IExfatConvertible* source) {
  const uint64_t totalBytes = m_dstDevice->GetTotalSectors() * m_dstDevice->GetSectorSize();
  if (totalBytes < kMinimumBytes) {
    EXFAT_LOG(ERROR, "Partition is too small");
    m_callback->SetRefusal(ExfatWords("the volume is ", mebibytes(totalBytes), " MiB; the conversion needs at least ",
                                      mebibytes(kMinimumBytes), " MiB"));
    return EXFAT_PARTITION_TOO_SMALL;
  }
  EXFAT_LOG(DEBUG, "totalBytes: ", totalBytes);
  m_layout = source->GetLayout();
  m_callback->StartChildOperation(4098, 10, 0);
  // Fills the free list that CalUnusedSpace and AllocClusterForDir later take clusters from.
  if (int result = source->GetClusterUsage(&m_freeClusters, &m_badClusters); result != EXFAT_SUCCESS) return result;
  m_callback->SetCurChildOperationValue(50);
  // The facts gathered here serve twice: dirClusters in the space check, entries as the total for
  // UpdateProgress.
  if (int result = source->CheckTree(&m_facts); result != EXFAT_SUCCESS) return result;
  m_callback->EndCurChildOperation();

  EXFAT_FORMAT_PARAMETER parameter;
  parameter.device = m_dstDevice;
  parameter.totalSectors = m_dstDevice->GetTotalSectors();
  parameter.startSector = m_dstDevice->GetStartSector();
  parameter.sectorsPerCluster = m_layout.sectorsPerCluster;
  parameter.callback = m_callback;
  m_formatter = std::make_shared<CExFatFormatter>(parameter);
  if (!m_formatter->Init(m_layout)) return EXFAT_FS_CHECK_ERROR;
  return CalUnusedSpace();
}

// Checks the total first and contiguity second, so that the refusal names the real obstacle. On
// success the bitmap and up-case clusters have left the free list, and directories cannot be given
// them.
int ExfatCreator::CalUnusedSpace() {
  const uint64_t freeClusters = m_freeClusters.Count();
  const uint64_t clusterBytes = m_formatter->BytesPerCluster();
  if (freeClusters * clusterBytes < kMinimumBytes) {
    EXFAT_LOG(ERROR, "Insufficient partition space");
    m_callback->SetRefusal(ExfatWords("the volume has ", mebibytes(freeClusters * clusterBytes),
                                      " MiB free; the conversion needs at least ", mebibytes(kMinimumBytes),
                                      " MiB free. Move some files off it, then try again"));
    return EXFAT_NO_SPACE;
  }
  // Directories count in the total but are not reserved here; AllocClusterForDir takes theirs
  // during the walk. With 2 bitmap, 1 up-case and 10 directory clusters, 13 must be free.
  const uint64_t needed = uint64_t{m_formatter->BitmapClusters()} + m_formatter->UpcaseClusters() + m_facts.dirClusters;
  if (needed > freeClusters) {
    EXFAT_REFUSE(m_callback, "the exFAT allocation bitmap, up-case table and folders need ", needed,
                 " free clusters, and the volume has ", freeClusters, ". Move some files off it, then try again");
    return EXFAT_NO_SPACE;
  }
  // The exFAT readers of Linux read the bitmap and the up-case table as one
  // run each, whatever their FAT chain says: each needs contiguous clusters.
  uint32_t bitmap = 0, upcase = 0;
  if (!m_freeClusters.AllocContiguous(m_formatter->BitmapClusters(), &bitmap)) {
    EXFAT_REFUSE(m_callback, "the exFAT allocation bitmap needs ", m_formatter->BitmapClusters(),
                 " contiguous free clusters, and the longest free run of the volume has ", m_freeClusters.Longest(),
                 " clusters", kLongerRunAdvice);
    return EXFAT_NO_SPACE;
  }
  // Asked after the bitmap has taken its run, so Longest() in the refusal describes what is left.
  if (!m_freeClusters.AllocContiguous(m_formatter->UpcaseClusters(), &upcase)) {
    EXFAT_REFUSE(m_callback, "the exFAT up-case table needs ", m_formatter->UpcaseClusters(),
                 " contiguous free clusters, and the longest free run left beside the allocation bitmap has ",
                 m_freeClusters.Longest(), " clusters", kLongerRunAdvice);
    return EXFAT_NO_SPACE;
  }
  m_formatter->SetBitmapStartCluster(bitmap);
  m_formatter->SetUpcaseStartCluster(upcase);
  // Cluster numbers start at 2 and bitmap bits at 0, so cluster 2 is bit 0.
  m_formatter->SetBits(bitmap - 2, m_formatter->BitmapClusters());
  m_formatter->SetBits(upcase - 2, m_formatter->UpcaseClusters());
  return EXFAT_SUCCESS;
}

// The root is opened before the walk starts, so the walk must deliver the root's entries first and
// close it with ET_DIR_END. Each other directory opens at its first entry.
int ExfatCreator::Convert(IExfatConvertible* source) {
  m_callback->StartChildOperation(4099, 40, 0);
  if (int result = CreateMetaDirEntry(source); result != EXFAT_SUCCESS) return result;
  RecurseDirIterator walk = source->GetDirEntryIterator();
  while (true) {
    ConversionEntry* entry = walk.GetEntry();
    // Tested before HasMore, so that an entry carrying both an error and the end mark counts as a
    // failure.
    if (entry->HasError()) return entry->GetErrorCode();
    if (!entry->HasMore()) break;
    if (int result = CreateDirTree(entry, walk.SourceFirstCluster()); result != EXFAT_SUCCESS) return result;
    ++walk;
  }
  // Each directory given clusters must have been opened and closed by now; one left over would
  // have an entry in its parent but unwritten clusters.
  if (m_dirOpen || !m_dirMap.empty()) {
    EXFAT_LOG(ERROR, "the walk ended with directories left unfilled");
    return EXFAT_UNEXPECTED;
  }
  m_callback->EndCurChildOperation();
  return EXFAT_SUCCESS;
}

// Opens the root by hand instead of through m_dirMap, because its first two entries describe the
// bitmap and the up-case table and have no counterpart in the source. Their start clusters must be
// set in the formatter before this, as CalUnusedSpace does.
int ExfatCreator::CreateMetaDirEntry(IExfatConvertible* source) {
  if (int result = AllocClusterForDir(source->GetDirBytes(m_layout.rootCluster), &m_rootClusters);
      result != EXFAT_SUCCESS) {
    return result;
  }
  m_formatter->SetRootDirStartCluster(m_rootClusters.front());
  m_curDirClusters = m_rootClusters;
  m_curDirIndex = 0;
  m_dirOpen = true;
  m_clusterBuf.assign(m_formatter->BytesPerCluster(), 0);
  const DataBuffer bitmap = m_formatter->CreateBitmapDirEntry();
  const DataBuffer upcase = m_formatter->CreateUpCaseDirEntry();
  std::memcpy(m_clusterBuf.data(), bitmap.data(), 32);
  std::memcpy(m_clusterBuf.data() + 32, upcase.data(), 32);
  // The two 32-byte entries are in place; the walk's first entry follows them.
  m_curClusterOffset = 64;
  return EXFAT_SUCCESS;
}

// A subdirectory's entry goes into the open directory at once, while its contents come later in
// the walk. Only one directory can be open, so the walk must finish one before it delivers entries
// of the next.
int ExfatCreator::CreateDirTree(ConversionEntry* entry, uint32_t sourceCluster) {
  switch (entry->GetType()) {
    case ConversionEntry::ET_FILE:
      if (int result = ConvertFile(entry); result != EXFAT_SUCCESS) return result;
      return WriteEntrySet(entry);
    case ConversionEntry::ET_DIR:
      if (int result = UpdateSubDir(entry, sourceCluster); result != EXFAT_SUCCESS) return result;
      return WriteEntrySet(entry);
    case ConversionEntry::ET_LABEL:
      if (!m_dirOpen) {
        if (int result = BeginDir(entry->GetParent()); result != EXFAT_SUCCESS) return result;
      }
      // A label is a single entry without a set checksum, so it bypasses WriteEntrySet.
      return AddEntrySet(entry->GetBuf(), 32);
    case ConversionEntry::ET_DIR_END:
      EXFAT_LOG(DEBUG, "ET_DIR_END", " m_curClusterOffset:", m_curClusterOffset);
      // True for a directory without entries: nothing has opened it yet, but its clusters must
      // still be zeroed by EndFillDir.
      if (!m_dirOpen) {
        if (int result = BeginDir(entry->GetParent()); result != EXFAT_SUCCESS) return result;
      }
      return EndFillDir();
    default:
      return EXFAT_SUCCESS;
  }
}

int ExfatCreator::ConvertFile(ConversionEntry* entry) {
  // No data means no clusters: start cluster 0, and nothing to mark or chain.
  if (entry->IsEmptyFile()) {
    entry->SetStartCluster(0);
    entry->SetContiguous(false);
    return UpdateProgress(1);
  }
  std::vector<BitmapMark<uint32_t>> runs;
  if (int result = ConvertDataRun(entry, &runs); result != EXFAT_SUCCESS) return result;
  // front() is valid because ConvertDataRun fails on an empty list.
  entry->SetStartCluster(runs.front().start);
  entry->SetContiguous(runs.size() == 1);
  // A file in one run is flagged contiguous and read without the FAT; only a fragmented one needs
  // its chain.
  if (runs.size() > 1) m_formatter->SetChain(runs);
  MarkRuns(runs);
  return UpdateProgress(1);
}

int ExfatCreator::ConvertDataRun(ConversionEntry* entry, std::vector<BitmapMark<uint32_t>>* runs) {
  const std::vector<BitmapMark<uint64_t>> sectors = entry->GetDataRun();
  // GetDataRun has no error return; a failure shows in the entry's code.
  if (entry->HasError()) return entry->GetErrorCode();
  const uint64_t start = m_dstDevice->GetStartSector();
  const uint32_t shift = m_dstDevice->SectPerClusShift();
  const uint64_t heap = m_formatter->ClusterHeapOffset();
  for (const auto& run : sectors) {
    const uint64_t relative = run.start - start;
    // A sector ahead of the cluster heap has no cluster number, and the subtraction below would
    // wrap.
    if (relative < heap) return EXFAT_UNEXPECTED;
    // With the partition at 2048, the heap at 8192 and a shift of 3, a run of 24 sectors from
    // 10304 gives (10304 - 2048 - 8192) >> 3 = 8, so cluster 10, and 24 >> 3 = 3 clusters.
    const uint32_t cluster = static_cast<uint32_t>(((relative - heap) >> shift) + 2);
    runs->emplace_back(cluster, static_cast<uint32_t>(run.count >> shift));
  }
  if (runs->empty()) {
    EXFAT_LOG(ERROR, "a file with data has no clusters");
    return EXFAT_FS_CHECK_ERROR;
  }
  return EXFAT_SUCCESS;
}

int ExfatCreator::UpdateSubDir(ConversionEntry* entry, uint32_t sourceCluster) {
  // Must precede GetDirSize, which reads the size it sets.
  if (int result = entry->UpdateSubDirSize(); result != EXFAT_SUCCESS) return result;
  std::vector<uint32_t> clusters;
  if (int result = AllocClusterForDir(entry->GetDirSize(), &clusters); result != EXFAT_SUCCESS) return result;
  entry->SetStartCluster(clusters.front());
  bool contiguous = true;
  // Worked out from the list, as AllocClusterForDir does not say whether it got one run: 10, 11,
  // 12 is contiguous, 10, 11, 13 is not.
  for (size_t i = 1; i < clusters.size(); ++i) contiguous = contiguous && clusters[i] == clusters[i - 1] + 1;
  entry->SetContiguous(contiguous);
  // Keyed by the source cluster, because the entries inside name their parent that way in
  // BeginDir.
  m_dirMap.emplace(sourceCluster, std::move(clusters));
  return UpdateProgress(1);
}

int ExfatCreator::WriteEntrySet(ConversionEntry* entry) {
  if (!m_dirOpen) {
    if (int result = BeginDir(entry->GetParent()); result != EXFAT_SUCCESS) return result;
  }
  // Done last, when ConvertFile or UpdateSubDir has set the start cluster and flags that the sum
  // covers.
  entry->CheckSum();
  return AddEntrySet(entry->GetBuf(), entry->GetBufSize());
}

// Takes the clusters out of m_dirMap, so a directory can be opened only once; a second attempt
// fails here instead of overwriting the first.
int ExfatCreator::BeginDir(uint32_t sourceCluster) {
  auto it = m_dirMap.find(sourceCluster);
  if (it == m_dirMap.end()) {
    EXFAT_LOG(ERROR, "no clusters were given to the directory at ", sourceCluster);
    return EXFAT_UNEXPECTED;
  }
  m_curDirClusters = std::move(it->second);
  m_dirMap.erase(it);
  m_curDirIndex = 0;
  m_curClusterOffset = 0;
  m_clusterBuf.assign(m_formatter->BytesPerCluster(), 0);
  m_dirOpen = true;
  return EXFAT_SUCCESS;
}

// At the place EntrySetPlacement gives it, as the folder was sized.
int ExfatCreator::AddEntrySet(const uint8_t* bytes, size_t length) {
  const uint64_t perCluster = m_clusterBuf.size() / 32;
  // Still right when the buffer is full but not yet written: index 0 and offset 512 give entry 16,
  // the start of the next 512-byte cluster.
  const uint64_t next = m_curDirIndex * perCluster + m_curClusterOffset / 32;
  const uint64_t entries = length / 32;
  uint8_t skipped[32] = {EntrySetPlacement::kSkippedEntry};
  // With 16 entries per cluster, a set of 19 at entry 15 would end at 34, past the 32 of two
  // clusters. Start gives 16, so one skipped entry is written first.
  for (uint64_t at = next; at < EntrySetPlacement::Start(next, entries, perCluster); ++at) {
    if (int result = AddDirEntry(skipped, sizeof skipped); result != EXFAT_SUCCESS) return result;
  }
  return AddDirEntry(bytes, length);
}

// Takes whole 32-byte entries, so length must be a multiple of 32. A full cluster is written only
// when another entry arrives; a directory that exactly fills its last cluster therefore does not
// count as outgrown.
int ExfatCreator::AddDirEntry(const uint8_t* bytes, size_t length) {
  for (size_t done = 0; done < length; done += 32) {
    if (m_curClusterOffset >= m_clusterBuf.size()) {
      if (int result = WriteCluster(m_curDirClusters[m_curDirIndex], m_clusterBuf.data()); result != EXFAT_SUCCESS) {
        return result;
      }
      if (++m_curDirIndex >= m_curDirClusters.size()) {
        EXFAT_LOG(ERROR, "a directory outgrew the size computed for it");
        return EXFAT_UNEXPECTED;
      }
      // Unused space must be zero, since an entry type of 0 ends the directory and old bytes would
      // read as entries.
      std::fill(m_clusterBuf.begin(), m_clusterBuf.end(), 0);
      m_curClusterOffset = 0;
    }
    std::memcpy(m_clusterBuf.data() + m_curClusterOffset, bytes + done, 32);
    m_curClusterOffset += 32;
  }
  return EXFAT_SUCCESS;
}

int ExfatCreator::EndFillDir() {
  // The cluster being filled, then any the directory was given beyond its
  // entries: zero-filled, they end it.
  for (; m_curDirIndex < m_curDirClusters.size(); ++m_curDirIndex) {
    if (int result = WriteCluster(m_curDirClusters[m_curDirIndex], m_clusterBuf.data()); result != EXFAT_SUCCESS) {
      return result;
    }
    std::fill(m_clusterBuf.begin(), m_clusterBuf.end(), 0);
  }
  m_curClusterOffset = 0;
  // Lets the next entry of the walk open its own parent directory.
  m_dirOpen = false;
  return EXFAT_SUCCESS;
}

int ExfatCreator::AllocClusterForDir(uint64_t bytes, std::vector<uint32_t>* clusters) {
  const uint64_t clusterBytes = m_formatter->BytesPerCluster();
  // Rounds up, with at least one cluster: at 4096 bytes per cluster, 0 bytes need 1 and 4097 need
  // 2.
  const uint32_t count = static_cast<uint32_t>(std::max<uint64_t>(1, (bytes + clusterBytes - 1) / clusterBytes));
  std::vector<BitmapMark<uint32_t>> runs;
  uint32_t first = 0;
  // One run is preferred; scattered clusters are the fallback, as a directory can follow its FAT
  // chain.
  if (m_freeClusters.AllocContiguous(count, &first)) {
    runs.emplace_back(first, count);
  } else {
    BitmapMarks<uint32_t> taken;
    if (!m_freeClusters.AllocClusters(count, &taken)) {
      EXFAT_LOG(ERROR, "Insufficient partition space");
      return EXFAT_NO_SPACE;
    }
    runs.assign(taken.begin(), taken.end());
  }
  // Unlike in ConvertFile, the chain is set even for a single run.
  m_formatter->SetChain(runs);
  MarkRuns(runs);
  clusters->clear();
  for (const auto& run : runs) {
    // Flattened for AddDirEntry, which steps by index: a run of 3 from 10 becomes 10, 11, 12.
    for (uint32_t i = 0; i < run.count; ++i) clusters->push_back(run.start + i);
  }
  return EXFAT_SUCCESS;
}

int ExfatCreator::WriteCluster(uint32_t cluster, const uint8_t* buffer) {
  const uint32_t sectors = 1u << m_dstDevice->SectPerClusShift();
  // The device may only queue the data, so success here does not prove that it reached the disk;
  // the flush in WriteMetadata does.
  if (m_dstDevice->WriteSector(buffer, m_formatter->LogicClusterToPhysSector(cluster), sectors) != sectors) {
    EXFAT_LOG(ERROR, "");
    return EXFAT_WRITE_ERROR;
  }
  return EXFAT_SUCCESS;
}

int ExfatCreator::UpdateProgress(uint64_t n) {
  m_processed += n;
  // At least 1, so a tree without entries does not divide by zero.
  const uint64_t total = std::max<uint64_t>(1, m_facts.entries);
  const uint32_t percent = static_cast<uint32_t>(std::min<uint64_t>(100, m_processed * 100 / total));
  if (percent != m_lastPercent) {
    m_lastPercent = percent;
    m_callback->SetCurChildOperationValue(percent);
  }
  // Polled on each call, not just when the percentage moves, so a cancel takes effect at the next
  // file or directory.
  if (m_callback->DoMessageLoop() == CCallBackOperate::kCancelled) {
    EXFAT_LOG(ERROR, "");
    return EXFAT_CANCELLED;
  }
  return EXFAT_SUCCESS;
}

void ExfatCreator::MarkRuns(const std::vector<BitmapMark<uint32_t>>& runs) {
  for (const auto& run : runs) m_formatter->SetBits(run.start - 2, run.count);
}

int ExfatCreator::WriteMetadata() {
  m_callback->StartChildOperation(4100, 40, 0);
  // Bad clusters stay allocated, so nothing will ever be put in them.
  for (const auto& run : m_badClusters) m_formatter->SetBits(run.start - 2, run.count);
  if (!m_formatter->WriteBitmapProc() || !m_formatter->WriteUpcaseTableProc()) return EXFAT_WRITE_ERROR;
  m_callback->SetCurChildOperationValue(50);
  if (m_callback->DoMessageLoop() == CCallBackOperate::kCancelled) return EXFAT_CANCELLED;
  // Everything the new boot region will refer to must be on the disk before WriteHeader starts, so
  // a failed flush stops the conversion here.
  if (m_dstDevice->FlushAndSync() != 0) return EXFAT_WRITE_ERROR;
  // The last look for a cancel in this class before the switch.
  if (m_callback->DoMessageLoop() == CCallBackOperate::kCancelled) return EXFAT_CANCELLED;
  m_callback->EndCurChildOperation();
  return EXFAT_SUCCESS;
}

int ExfatCreator::WriteHeader(IExfatConvertible* source) {
  return m_formatter->WriteFatTableProc(source, m_srcDevice);
}
