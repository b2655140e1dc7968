/*
 * Plans an exFAT volume over a FAT32 volume's own layout and writes its metadata in place. Init
 * checks the source and fixes the FAT, heap and bitmap sizes; the caller then sets start clusters,
 * marks bitmap bits and adds chains, all held in memory. The bitmap and up-case table go out as
 * ordinary clusters, while WriteFatTableProc translates the FAT32 FAT, passes it through the new
 * chains and writes the boot sectors in a fixed order. m_bitmap, m_fatTable and m_dbr carry the
 * state between these calls, so they must be complete before WriteFatTableProc starts.
 */
#include "DiskOperations/LibExFAT/CExFatFormatter.h"

#include <sys/time.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "DiskOperations/LibExFAT/CheckSum.h"
#include "DiskOperations/LibExFAT/ExfatError.h"
#include "DiskOperations/LibExFAT/Logger.h"
#include "DiskOperations/LibExFAT/UpcaseTable.h"

namespace {

// Counts the halvings down to 1, so 512 gives 9; both 0 and 1 give 0.
uint32_t log2OfPowerOfTwo(uint32_t n) {
  uint32_t shift = 0;
  while (n > 1) {
    n >>= 1;
    ++shift;
  }
  return shift;
}

uint32_t readLe32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void putLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// A real-mode routine that prints a message, waits for a key and restarts,
// and its three messages, for a machine that tries to start from the volume.
constexpr uint8_t kBootRoutine[] = {0x33, 0xC9, 0x8E, 0xD1, 0xBC, 0xF0, 0x7B, 0x8E, 0xD9, 0xA0, 0xFB, 0x7D, 0xB4, 0x7D,
                                    0x8B, 0xF0, 0xAC, 0x98, 0x40, 0x74, 0x0C, 0x48, 0x74, 0x0E, 0xB4, 0x0E, 0xBB, 0x07,
                                    0x00, 0xCD, 0x10, 0xEB, 0xEF, 0xA0, 0xFD, 0x7D, 0xEB, 0xE6, 0xCD, 0x16, 0xCD, 0x19};
constexpr char kBootMessages[] =
    "\r\nRemove disks or other media.\xFF\r\nDisk error\xFF\r\nPress any key to restart\r\n";

// FAT sectors translated and written per step of a switch too large for one write.
constexpr uint32_t kFatChunkSectors = 8192;

// Sectors of one exFAT boot region; the backup region follows the main one.
constexpr uint32_t kBootRegionSectors = 12;

}  // namespace

CExFatFormatter::CExFatFormatter(const EXFAT_FORMAT_PARAMETER& p)
    : m_totalSectors(p.totalSectors), m_startSector(p.startSector), m_sectorsPerCluster(p.sectorsPerCluster),
      m_bytesPerSector(p.device ? p.device->GetSectorSize() : 0), m_device(p.device), m_callback(p.callback) {
  // The shifts stand in for the sizes only when those are powers of two. Without a device the
  // sector size is 0, which Init refuses.
  m_bytesPerSectorShift = log2OfPowerOfTwo(m_bytesPerSector);
  m_sectorsPerClusterShift = log2OfPowerOfTwo(m_sectorsPerCluster);
  m_bytesPerCluster = m_bytesPerSector * m_sectorsPerCluster;
  m_fatTable.SetBytesPerSectorShift(m_bytesPerSectorShift);
}

bool CExFatFormatter::Init(const SourceLayout& source) {
  if (!m_device || m_bytesPerSector == 0 || source.bytesPerSector != m_bytesPerSector ||
      source.sectorsPerCluster != m_sectorsPerCluster) {
    EXFAT_LOG(ERROR, "the device and the source disagree on the sector or cluster size");
    return false;
  }
  if (!ConstructDbr(source)) return false;
  // One bit per cluster, rounded up to bytes and then to clusters: 1,000,000 clusters need 125,000
  // bytes, which take 31 clusters of 4096 bytes.
  m_bitmapBytes = (uint64_t{m_clusterCount} + 7) / 8;
  m_bitmapClusters = static_cast<uint32_t>((m_bitmapBytes + m_bytesPerCluster - 1) / m_bytesPerCluster);
  m_upcaseClusters = (UpcaseTable::kCompressedBytes + m_bytesPerCluster - 1) / m_bytesPerCluster;
  // Sized to whole clusters rather than m_bitmapBytes, because WriteBitmapProc writes whole
  // clusters from this buffer; the bytes past the bitmap stay zero.
  m_bitmap.assign(uint64_t{m_bitmapClusters} * m_bytesPerCluster, 0);
  m_fatTable.SetSectorCount(m_fatLength);
  return true;
}

bool CExFatFormatter::ConstructDbr(const SourceLayout& source) {
  // The plan needs one FAT to read from and one to overwrite, hence exactly two copies.
  if (source.numberOfFats != 2 || source.activeFat > 1) {
    EXFAT_REFUSE(m_callback, "the FAT32 layout cannot carry an exFAT volume (", source.numberOfFats, " FATs, FAT ",
                 source.activeFat + 1, " in use)");
    return false;
  }
  // The exFAT FAT takes the place of the FAT32 FAT not in use, so the one in
  // use stays whole for the FAT32 volume until the switch's last write.
  m_sourceFatStart = source.reservedSectors + uint64_t{source.activeFat} * source.fatSectors;
  // Main boot sectors 1 to 11 are written while the volume is still FAT32,
  // so they must lie before its first FAT.
  if (source.reservedSectors < kBootRegionSectors) {
    EXFAT_REFUSE(m_callback, "the volume has ", source.reservedSectors,
                 " reserved sectors; the conversion needs at least ", kBootRegionSectors,
                 " before the FAT, for the exFAT boot region");
    return false;
  }
  // With 32 reserved sectors and FATs of 1000 sectors, FAT 0 in use puts the exFAT FAT at 32 +
  // 1000 = 1032, and FAT 1 in use puts it at 32.
  const uint64_t fatOffset = source.reservedSectors + uint64_t{1 - source.activeFat} * source.fatSectors;
  // exFAT's FAT starts after both boot regions: with the second FAT32 copy
  // in use, the first copy lies there only after 24 reserved sectors or more.
  if (fatOffset < 2 * kBootRegionSectors) {
    EXFAT_REFUSE(m_callback, "the volume reads its second FAT, and the first, where the exFAT FAT goes, starts at ",
                 "sector ", fatOffset, " (", source.reservedSectors, " reserved sectors); the exFAT FAT must start at sector ",
                 2 * kBootRegionSectors, " or later");
    return false;
  }
  // These bounds also make the narrowing casts below lossless: dataStart fits 32 bits, and the
  // FAT's offset and length together do not exceed it. The last test keeps the whole cluster heap
  // inside the volume.
  if (source.dataStart > 0xFFFFFFFFull ||
      fatOffset + source.fatSectors > source.dataStart ||
      source.clusterCount > 0xFFFFFFF5u || m_totalSectors < source.dataStart + uint64_t{source.clusterCount} * m_sectorsPerCluster) {
    EXFAT_REFUSE(m_callback, "the FAT32 layout cannot carry an exFAT volume (its FATs and clusters do not fit where "
                 "exFAT needs them)");
    return false;
  }
  m_fatOffset = static_cast<uint32_t>(fatOffset);
  m_fatLength = static_cast<uint32_t>(source.fatSectors);
  m_heapOffset = static_cast<uint32_t>(source.dataStart);
  m_clusterCount = source.clusterCount;

  m_dbr = std::make_shared<ExFat_Dbr>();
  ExFat_Dbr& dbr = *m_dbr;
  std::memset(&dbr, 0, sizeof(dbr));
  dbr.jumpBoot[0] = 0xEB;
  dbr.jumpBoot[1] = 0x76;
  dbr.jumpBoot[2] = 0x90;
  std::memcpy(dbr.fileSystemName, "EXFAT   ", 8);
  dbr.partitionOffset = m_startSector;
  dbr.volumeLength = m_totalSectors;
  dbr.fatOffset = m_fatOffset;
  dbr.fatLength = m_fatLength;
  dbr.clusterHeapOffset = m_heapOffset;
  dbr.clusterCount = m_clusterCount;
  // Holds only until SetRootDirStartCluster supplies the real cluster.
  dbr.firstClusterOfRootDirectory = 4;

  timeval now {};
  gettimeofday(&now, nullptr);
  std::tm local {};
  const time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  // The serial number is mixed from the local date and time, each half cut to 16 bits so that low
  // cannot spill into high when the two are joined.
  const uint32_t low = (local.tm_mon * 256 + local.tm_mday + local.tm_sec * 256 + now.tv_usec / 1000) & 0xFFFF;
  const uint32_t high = (local.tm_year + local.tm_hour * 256 + local.tm_min) & 0xFFFF;
  dbr.volumeSerialNumber = high << 16 | low;

  dbr.fileSystemRevision = 0x0100;
  dbr.bytesPerSectorShift = static_cast<uint8_t>(m_bytesPerSectorShift);
  dbr.sectorsPerClusterShift = static_cast<uint8_t>(m_sectorsPerClusterShift);
  dbr.numberOfFats = 1;
  dbr.driveSelect = 0x80;
  std::memcpy(dbr.bootCode, kBootRoutine, sizeof(kBootRoutine));
  // bootCode begins at byte 120 of the sector, so the subtractions turn sector offsets into array
  // indexes: the messages start at sector byte 256, and the fill below covers bytes 446 to 506.
  std::memcpy(dbr.bootCode + (256 - 120), kBootMessages, sizeof(kBootMessages));  // the final zero included
  std::memset(dbr.bootCode + (446 - 120), 0xFF, 507 - 446);
  dbr.bootCode[507 - 120] = 0x00;
  dbr.bootCode[508 - 120] = 0x1F;
  dbr.bootCode[509 - 120] = 0x2C;
  dbr.bootSignature = 0xAA55;
  return true;
}

// Call it after Init, since ConstructDbr builds a new boot sector with its own initial root
// cluster and does not look at m_rootDirCluster.
void CExFatFormatter::SetRootDirStartCluster(uint32_t cluster) {
  m_rootDirCluster = cluster;
  if (m_dbr) m_dbr->firstClusterOfRootDirectory = cluster;
}

// Sets single bits up to a byte boundary, fills whole bytes at once, then sets the remaining bits.
// Position 5 with count 20 sets bits 5 to 7 singly, bits 8 to 23 as two bytes, and bit 24 singly.
// The range must lie inside m_bitmap; nothing here checks it.
void CExFatFormatter::SetBits(uint32_t position, uint32_t count) {
  uint64_t bit = position;
  // Held in 64 bits so that position + count cannot wrap.
  const uint64_t end = uint64_t{position} + count;
  while (bit < end && bit % 8 != 0) {
    m_bitmap[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    ++bit;
  }
  if (end - bit >= 8) {
    std::memset(m_bitmap.data() + bit / 8, 0xFF, (end - bit) / 8);
    bit += (end - bit) / 8 * 8;
  }
  for (; bit < end; ++bit) m_bitmap[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
}

// Takes a bit position, which is the cluster number less 2, and relies on the caller to stay
// within the bitmap.
bool CExFatFormatter::GetBit(uint32_t position) const { return m_bitmap[position / 8] & (1u << (position % 8)); }

// Every run must hold at least one cluster, as a count of 0 would make `last` the cluster before
// the run. For runs {10, 3} and {20, 2}, cluster 12 is pointed at 20 and cluster 21 gets the end
// mark.
void CExFatFormatter::SetChain(const std::vector<BitmapMark<uint32_t>>& runs) {
  for (size_t i = 0; i < runs.size(); ++i) {
    m_fatTable.AppendDataRun(runs[i].start, runs[i].count);
    const uint32_t last = runs[i].start + runs[i].count - 1;
    m_fatTable.SetNextCluster(last, i + 1 < runs.size() ? runs[i + 1].start : ExfatFat::kEnd);
  }
}

DataBuffer CExFatFormatter::CreateBitmapDirEntry() const {
  DataBuffer entry(32, 0);
  auto* bitmap = reinterpret_cast<ExfatBitmapEntry*>(entry.data());
  bitmap->entryType = ExfatEntryType::kBitmap;
  bitmap->firstCluster = m_bitmapFirstCluster;
  // The exact byte length, not the length of the clusters allocated. Init and
  // SetBitmapStartCluster must have run before the entry is built.
  bitmap->dataLength = m_bitmapBytes;
  return entry;
}

DataBuffer CExFatFormatter::CreateUpCaseDirEntry() const {
  DataBuffer entry(32, 0);
  auto* upcase = reinterpret_cast<ExfatUpcaseEntry*>(entry.data());
  upcase->entryType = ExfatEntryType::kUpcase;
  // Checksum and length describe the compressed table itself; the zero padding that
  // WriteUpcaseTableProc adds to fill the clusters is in neither.
  upcase->tableChecksum = UpcaseTable::kChecksum;
  upcase->firstCluster = m_upcaseFirstCluster;
  upcase->dataLength = UpcaseTable::kCompressedBytes;
  return entry;
}

bool CExFatFormatter::WriteBitmapProc() {
  const uint32_t sectors = m_bitmapClusters << m_sectorsPerClusterShift;
  return m_device->WriteSector(m_bitmap.data(), LogicClusterToPhysSector(m_bitmapFirstCluster), sectors) == sectors;
}

bool CExFatFormatter::WriteUpcaseTableProc() {
  DataBuffer table(uint64_t{m_upcaseClusters} * m_bytesPerCluster, 0);
  const auto& compressed = UpcaseTable::Compressed();
  std::copy(compressed.begin(), compressed.end(), table.begin());
  const uint32_t sectors = m_upcaseClusters << m_sectorsPerClusterShift;
  // The device's queue takes its own copy of the data, so `table` may go out of scope before the
  // sectors reach the disk.
  return m_device->WriteSector(table.data(), LogicClusterToPhysSector(m_upcaseFirstCluster), sectors) == sectors;
}

uint32_t CExFatFormatter::PercentInUse() const {
  uint64_t used = 0;
  // Counts the set bits over the bitmap's real bytes and rounds the percentage down: 255 of 1000
  // clusters give 25.
  for (uint64_t i = 0; i < m_bitmapBytes; ++i) used += static_cast<uint64_t>(__builtin_popcount(m_bitmap[i]));
  return m_clusterCount ? static_cast<uint32_t>(used * 100 / m_clusterCount) : 0;
}

// Stores the percentage in m_dbr from the bitmap as it stands now, so all SetBits calls must come
// first. `head` must hold at least eleven sectors, as sectors 1 to 10 are copied from it.
DataBuffer CExFatFormatter::BuildBootRegion(const DataBuffer& head) {
  m_dbr->percentInUse = static_cast<uint8_t>(PercentInUse());
  DataBuffer region(uint64_t{12} * m_bytesPerSector, 0);
  // When a sector is larger than the structure, the rest of sector 0 stays zero.
  std::memcpy(region.data(), m_dbr.get(), sizeof(ExFat_Dbr));
  // Sectors 1 to 10 keep the volume's bytes; an extended boot sector only
  // needs its last four bytes to be 00 00 55 AA, as FAT32's FSInfo and boot
  // sectors already are.
  std::memcpy(region.data() + m_bytesPerSector, head.data() + m_bytesPerSector, uint64_t{10} * m_bytesPerSector);
  // Only sectors 1 to 8 are extended boot sectors; 9 and 10 are kept without this test. `end`
  // points just past sector i, and a sector without the signature is cleared whole before it gets
  // one, so no stray bytes are left to pass for boot code.
  for (int i = 1; i <= 8; ++i) {
    uint8_t* end = region.data() + uint64_t(i + 1) * m_bytesPerSector;
    if (readLe32(end - 4) != 0xAA550000u) {
      std::memset(end - m_bytesPerSector, 0, m_bytesPerSector);
      putLe32(end - 4, 0xAA550000u);
    }
  }
  // exFAT leaves the volume flags and percent-in-use bytes out of this checksum, so sector 0 has a
  // call of its own, whose result seeds the sum over sectors 1 to 10.
  uint32_t sum = ExfatChecksum32(region.data(), m_bytesPerSector, 0, true);
  sum = ExfatChecksum32(region.data() + m_bytesPerSector, uint64_t{10} * m_bytesPerSector, sum, false);
  uint8_t* checksum = region.data() + uint64_t{11} * m_bytesPerSector;
  // Sector 11 is the checksum repeated to the end, 128 copies in a 512-byte sector.
  for (uint32_t i = 0; i < m_bytesPerSector; i += 4) putLe32(checksum + i, sum);
  return region;
}

// Entry i of sector `index` belongs to cluster index * perSector + i: with 128 entries per sector,
// entry 5 of sector 2 is cluster 261. Ordinary links pass unchanged because cluster numbers are
// the same in both file systems.
void CExFatFormatter::TranslateFatSector(uint64_t index, uint8_t* sector) const {
  const uint32_t perSector = m_bytesPerSector / 4;
  // Clusters are numbered from 2, so a heap of 1000 clusters ends at cluster 1001.
  const uint64_t lastCluster = uint64_t{m_clusterCount} + 1;
  for (uint32_t i = 0; i < perSector; ++i) {
    const uint64_t cluster = index * perSector + i;
    // A FAT32 entry uses 28 bits; the upper four are reserved and must not leak into exFAT's
    // 32-bit entry.
    const uint32_t value = readLe32(sector + i * 4) & 0x0FFFFFFF;
    uint32_t out = value;
    if (cluster == 0) {
      out = ExfatFat::kMedia;
    } else if (cluster == 1) {
      out = ExfatFat::kEnd;
    } else if (cluster > lastCluster) {
      out = 0;
    } else if (value >= 0x0FFFFFF8) {
      out = ExfatFat::kEnd;
    } else if (value == 0x0FFFFFF7) {
      out = ExfatFat::kBad;
    }
    putLe32(sector + i * 4, out);
  }
}

// Works in ascending order, giving m_fatTable.NextSector each FAT sector once after PreIteration.
// A chunk is read, translated and written before the next is read, which bounds memory to
// kFatChunkSectors sectors.
int CExFatFormatter::WriteFatRegion(IExfatConvertible* source) {
  DataBuffer chunk;
  for (uint64_t first = 0; first < m_fatLength; first += kFatChunkSectors) {
    const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(kFatChunkSectors, m_fatLength - first));
    chunk.assign(uint64_t{count} * m_bytesPerSector, 0);
    if (!source->ReadFatSectors(first, count, chunk.data())) {
      EXFAT_LOG(ERROR, "");
      return EXFAT_READ_ERROR;
    }
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t* sector = chunk.data() + uint64_t{i} * m_bytesPerSector;
      TranslateFatSector(first + i, sector);
      // Comes after the translation, so that the exFAT entries held by m_fatTable are not put
      // through the FAT32 mapping.
      m_fatTable.NextSector(sector);
    }
    if (m_device->WriteSectorWithoutCache(chunk.data(), m_fatOffset + first, count) != count) {
      EXFAT_LOG(ERROR, "");
      return EXFAT_WRITE_ERROR;
    }
    // The FAT counts for the first 90 percent of this step: 8192 of 10,000 sectors done gives 73.
    m_callback->SetCurChildOperationValue(static_cast<unsigned>((first + count) * 90 / m_fatLength));
  }
  return EXFAT_SUCCESS;
}

int CExFatFormatter::WriteAndSync(const uint8_t* buffer, uint64_t sector, uint32_t count) {
  if (m_device->WriteSectorWithoutCache(buffer, sector, count) != count || m_device->FlushAndSync() != 0) {
    EXFAT_LOG(ERROR, "WriteDbrproc error");
    return EXFAT_WRITE_ERROR;
  }
  return EXFAT_SUCCESS;
}

// The bitmap and up-case chains must be in m_fatTable before PreIteration, which precedes the
// first NextSector call.
int CExFatFormatter::WriteFatTableProc(IExfatConvertible* source, CachePartitionDevice* reader) {
  m_fatTable.AppendDataRunAndMarkTail(m_bitmapFirstCluster, m_bitmapClusters);
  m_fatTable.AppendDataRunAndMarkTail(m_upcaseFirstCluster, m_upcaseClusters);
  m_fatTable.PreIteration();
  // From here on the switch runs to its end: an abandoned one would leave
  // neither file system.
  m_callback->SetEnableUserCancel(false);
  m_callback->StartChildOperation(4101, 10, 0);
  // Read before any boot sector is overwritten, because BuildBootRegion carries sectors 1 to 10
  // over from it.
  DataBuffer head(uint64_t{12} * m_bytesPerSector, 0);
  if (reader->ReadSectorWithoutCache(head.data(), 0, 12) != 12) {
    EXFAT_LOG(ERROR, "");
    return EXFAT_READ_ERROR;
  }
  if (int result = WriteFatRegion(source); result != EXFAT_SUCCESS) return result;
  if (m_device->FlushAndSync() != 0) return EXFAT_WRITE_ERROR;
  // Each step reaches the disk before the next starts; main boot sector 0,
  // whose arrival makes the volume exFAT, comes alone after the rest of the
  // main region.
  const DataBuffer boot = BuildBootRegion(head);
  // When the FAT32 FAT in use starts before sector 24 the backup region
  // covers its start: it can only come after the switch (an exFAT reader
  // needs the main region only).
  const bool backupFirst = m_sourceFatStart >= 2 * kBootRegionSectors;
  if (backupFirst) {
    if (int result = WriteAndSync(boot.data(), 12, 12); result != EXFAT_SUCCESS) return result;
  }
  if (int result = WriteAndSync(boot.data() + m_bytesPerSector, 1, 11); result != EXFAT_SUCCESS) return result;
  if (int result = WriteAndSync(boot.data(), 0, 1); result != EXFAT_SUCCESS) return result;
  if (!backupFirst) {
    // An error here is reported although main sector 0 has already been written, so a failure
    // result does not mean the volume is still FAT32.
    if (int result = WriteAndSync(boot.data(), 12, 12); result != EXFAT_SUCCESS) return result;
  }
  m_callback->EndCurChildOperation();
  return EXFAT_SUCCESS;
}
