/*
 * Turns one FAT directory entry, or the volume label, into the bytes of an exFAT entry set kept in
 * a reusable buffer. The name has to be set first: FillFileAttribute calls Reset, which sizes and
 * zeroes the buffer from the name, and only then writes attributes, times, cluster and size into
 * it. The source cluster and size kept beside the buffer later let GetDataRun and UpdateSubDirSize
 * ask FatFS for sector runs and folder lengths.
 */
#include "DiskOperations/LibFAT2ExFAT/Fat2ExfatEntry.h"

#include "DiskOperations/LibExFAT/CheckSum.h"
#include "DiskOperations/LibFAT2ExFAT/FatFS.h"
#include "DiskOperations/LibFAT2ExFAT/FatTimes.h"
#include "FuncLayer/DiskParse/FatNames.h"

void Fat2ExfatEntry::Clear() {
  ConversionEntry::Clear();
  m_name.clear();
  m_encrypted = false;
  m_sourceCluster = 0;
  m_size = 0;
}

// Room is 64 bytes for the File and Stream entries plus 32 for each started group of 15 name
// units. A 16-unit name gives (16 + 14) / 15 = 2 name entries, a 128-byte buffer and a secondary
// count of 3.
void Fat2ExfatEntry::Reset() {
  const size_t nameEntries = (m_name.size() + 14) / 15;
  m_buf.assign(64 + 32 * nameEntries, 0);
  for (size_t i = 0; i < nameEntries; ++i) {
    auto* name = reinterpret_cast<ExfatEntryName*>(m_buf.data() + 64 + 32 * i);
    name->entryType = ExfatEntryType::kName;
    for (size_t k = 0; k < 15 && i * 15 + k < m_name.size(); ++k) name->fileName[k] = m_name[i * 15 + k];
  }
  Meta1()->entryType = ExfatEntryType::kFile;
  Meta1()->secondaryCount = static_cast<uint8_t>(nameEntries + 1);
  Meta2()->entryType = ExfatEntryType::kStream;
  Meta2()->nameLength = static_cast<uint8_t>(m_name.size());
  Meta2()->nameHash = CheckSum::NameHash(m_name);
}

void Fat2ExfatEntry::FillFileAttribute(const FatDirEntry* entry) {
  Reset();
  const uint8_t attr = entry->attributes;
  SetReadOnly(attr & FatAttr::kReadOnly);
  SetHidden(attr & FatAttr::kHidden);
  SetSystem(attr & FatAttr::kSystem);
  SetArchive(attr & FatAttr::kArchive);
  SetDirectory(attr & FatAttr::kDirectory);
  SetCompressed(false);

  // Each stamp as Linux reads it; a volume that never recorded a creation
  // or access date gets the modification time, or its date.
  ExfatFileEntry* file = Meta1();
  const FatTimes::Stamp modified = FatTimes::AsLinuxReads(entry->writeDate, entry->writeTime);
  const FatTimes::Stamp created = entry->createDate
                                      ? FatTimes::AsLinuxReads(entry->createDate, entry->createTime, entry->createTenths)
                                      : modified;
  const FatTimes::Stamp accessed = entry->accessDate ? FatTimes::AsLinuxReads(entry->accessDate, 0)
                                                     : FatTimes::Stamp{modified.date, 0, 0};
  file->lastModifiedTimestamp = Timestamp(modified.date, modified.time);
  file->lastModified10msIncrement = modified.centiseconds;
  file->createTimestamp = Timestamp(created.date, created.time);
  file->create10msIncrement = created.centiseconds;
  file->lastAccessedTimestamp = Timestamp(accessed.date, accessed.time);

  m_encrypted = entry->caseFlags & 0x01;
  m_sourceCluster = uint32_t{entry->firstClusterHigh} << 16 | entry->firstClusterLow;
  if (m_sourceCluster >= 2) SetStartCluster(m_sourceCluster);
  if (attr & FatAttr::kDirectory) {
    m_type = ET_DIR;
    // The length in the FAT entry is ignored for a folder; UpdateSubDirSize sets it from the sizes
    // CheckTree worked out.
    m_size = 0;
    Meta2()->generalSecondaryFlags = 1;
  } else {
    m_type = ET_FILE;
    m_size = entry->fileSize;
    Meta2()->validDataLength = m_size;
    Meta2()->dataLength = m_size;
  }
}

void Fat2ExfatEntry::FillLabel(const uint8_t name[11]) {
  m_name = FatNames::LabelToText(name);
  m_type = ET_LABEL;
  UpdateLabel();
}

std::vector<BitmapMark<uint64_t>> Fat2ExfatEntry::GetDataRun() {
  std::vector<BitmapMark<uint64_t>> runs;
  if (m_sourceCluster < 2 || m_size == 0) return runs;
  const uint64_t clusterBytes = m_fs->GetBytesPerCluster();
  // Rounded up: 10,000 bytes in 4,096-byte clusters ask for 3. Clusters chained beyond the file's
  // length are left out.
  const uint64_t clusters = (m_size + clusterBytes - 1) / clusterBytes;
  // A failure shows only in the entry's error code; the runs returned may then be incomplete.
  if (int result = m_fs->GetFileDataRun(m_sourceCluster, clusters, &runs); result != 0) SetErrorCode(result);
  return runs;
}

int Fat2ExfatEntry::UpdateSubDirSize() {
  const uint64_t bytes = m_fs->GetDirBytes(m_sourceCluster);
  Meta2()->validDataLength = bytes;
  Meta2()->dataLength = bytes;
  Meta2()->generalSecondaryFlags = 1;
  return 0;
}
