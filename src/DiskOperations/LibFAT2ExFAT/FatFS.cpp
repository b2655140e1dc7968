/*
 * Reads a FAT32 volume's geometry, FAT and folders for the conversion and refuses a volume whose
 * structure does not hold together. Init must succeed first: it fills m_layout, on which the
 * sector arithmetic, the FAT cache and the chain functions rest. CheckTree then walks the whole
 * tree, claims each chain in a bitmap shared by all of them, and works out how long each folder
 * becomes as exFAT. GetDirBytes answers from that result, so it has real sizes only after
 * CheckTree has succeeded. Most refusals leave their words with the bridge, while the return value
 * carries the error code.
 */
#include "DiskOperations/LibFAT2ExFAT/FatFS.h"

#include <cstring>

#include "DiskOperations/LibExFAT/EntrySetPlacement.h"
#include "DiskOperations/LibExFAT/ExfatError.h"
#include "DiskOperations/LibExFAT/Logger.h"
#include "DiskOperations/LibFAT2ExFAT/FatDirEntryIterator.h"

namespace {

// Built byte by byte, so neither alignment nor the host's byte order matters: F8 FF FF 0F gives
// 0x0FFFFFF8, the first end-of-chain value.
uint32_t readLe32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Sectors of the FAT read at a time by the usage scan.
constexpr uint32_t kScanSectors = 2048;

}  // namespace

FatFS::FatFS(CCallBackOperate* callback, CachePartitionDevice* device)
    : m_callback(callback), m_device(device), m_fatCache(512) {
  // The loader runs only when NextCluster asks for a FAT sector, by which time Init has to have
  // filled m_layout.
  m_fatCache.SetLoadCallback([this](uint32_t index) { return FatCacheLoadCallback(index); });
}

FatFS::~FatFS() = default;

// Reads sector 0 at the device's current sector size and leaves it in `sector` for Init. These
// checks come before CFatDbr is built from the same bytes.
int FatFS::CheckDBR(std::vector<uint8_t>& sector) {
  sector.assign(m_device->GetSectorSize(), 0);
  if (sector.size() < 512 || m_device->ReadSectorWithoutCache(sector.data(), 0, 1) != 1) {
    EXFAT_LOG(ERROR, "");
    return EXFAT_READ_ERROR;
  }
  const auto* bpb = reinterpret_cast<const FatBpb*>(sector.data());
  if (bpb->bytesPerSector == 0 || bpb->bytesPerSector % 512 != 0) {
    EXFAT_LOG(ERROR, "boot sector error: wBytesPerSector is not 512*n");
    m_callback->SetRefusal(ExfatWords("the boot sector gives ", bpb->bytesPerSector,
                                      " bytes per sector, not a multiple of 512: it is no FAT32 volume"));
    return EXFAT_FS_CHECK_ERROR;
  }
  if (bpb->numFats != 2) {
    EXFAT_LOG(ERROR, "boot sector error: byNumberOfFats is not 2");
    // The exFAT FAT goes over the second copy while the FAT32 volume reads
    // the first, so that a power cut leaves a volume that opens.
    m_callback->SetRefusal(ExfatWords(
        "the volume has ", bpb->numFats == 1 ? std::string("one FAT") : ExfatWords(unsigned{bpb->numFats}, " FATs"),
        "; the conversion needs two: it writes the exFAT FAT over the second copy while the volume keeps reading "
        "the first, so that a power cut leaves a volume that opens. Copy the files elsewhere, erase the volume as "
        "ExFAT and copy them back"));
    return EXFAT_FS_CHECK_ERROR;
  }
  if (!CFatDbr::IsClusterSizeValid(bpb->sectorsPerCluster)) {
    EXFAT_LOG(ERROR, "boot sector error: bySectorsPerCluster is not correct");
    m_callback->SetRefusal(ExfatWords("the boot sector gives ", unsigned{bpb->sectorsPerCluster},
                                      " sectors per cluster, not a power of two from 1 to 128; repair the volume"));
    return EXFAT_FS_CHECK_ERROR;
  }
  return EXFAT_SUCCESS;
}

int FatFS::Init(uint32_t activeFat) {
  std::vector<uint8_t> sector;
  if (int result = CheckDBR(sector); result != EXFAT_SUCCESS) return result;
  m_dbr = std::make_shared<CFatDbr>(sector.data());
  if (m_dbr->GetFileSystemType() != 32) {
    EXFAT_LOG(ERROR, "ERR_NOT_FAT");
    m_callback->SetRefusal("the boot sector is not that of a FAT32 volume");
    return EXFAT_FS_CHECK_ERROR;
  }
  // Sector numbers of the volume count its own sectors; the device follows.
  const uint32_t bytesPerSector = m_dbr->BytesPerSect();
  // From here on the device counts in the volume's own sectors. The backup sector number and the
  // size comparison in CheckLayout rely on that, so this has to come before both.
  if (!m_device->SetSectorSize(bytesPerSector)) {
    EXFAT_REFUSE(m_callback, "the volume's sectors of ", bytesPerSector, " bytes do not fit the disk's blocks of ",
                 m_device->GetSectorSize(), " bytes");
    return EXFAT_FS_CHECK_ERROR;
  }
  std::vector<uint8_t> backup(bytesPerSector);
  const auto* ext = reinterpret_cast<const Fat32Extension*>(sector.data() + 36);
  if (m_device->ReadSectorWithoutCache(backup.data(), ext->backupBootSector, 1) != 1) {
    EXFAT_LOG(ERROR, "");
    return EXFAT_READ_ERROR;
  }
  if (int result = CheckLayout(activeFat); result != EXFAT_SUCCESS) return result;
  // The cluster geometry goes to the device last, because GetBytesPerCluster reads m_layout, which
  // CheckLayout has only just filled.
  m_device->SetSectorsPerCluster(m_layout.sectorsPerCluster);
  m_device->SetBytesPerCluster(GetBytesPerCluster());
  return EXFAT_SUCCESS;
}

int FatFS::CheckLayout(uint32_t activeFat) {
  SourceLayout layout;
  layout.bytesPerSector = m_dbr->BytesPerSect();
  layout.sectorsPerCluster = m_dbr->GetSectorsPerCluster();
  layout.reservedSectors = m_dbr->GetFatTableStartSector();
  layout.fatSectors = m_dbr->GetSectorsPerFat();
  layout.numberOfFats = m_dbr->GetNumberOfFat();
  layout.activeFat = activeFat;
  // The clusters begin behind the last FAT: 32 reserved sectors and two FATs of 1,000 sectors put
  // dataStart at 2,032.
  layout.dataStart = layout.reservedSectors + layout.numberOfFats * layout.fatSectors;
  layout.rootCluster = m_dbr->GetRootDirStartCluster();
  if (activeFat >= layout.numberOfFats) {
    EXFAT_REFUSE(m_callback, "the boot sector names FAT ", activeFat + 1, " in use, of ", layout.numberOfFats,
                 "; repair the volume");
    return EXFAT_FS_CHECK_ERROR;
  }
  const uint64_t total = m_dbr->GetTotalSectors();
  // A total at or below dataStart has to be refused here, or the unsigned subtraction that follows
  // would wrap to a huge cluster count.
  if (layout.reservedSectors == 0 || total > m_device->GetTotalSectors() || total <= layout.dataStart) {
    EXFAT_REFUSE(m_callback, "the boot sector gives a volume of ", total, " sectors that does not fit its ",
                 m_device->GetTotalSectors(), " sectors; repair the volume or its partition");
    return EXFAT_FS_CHECK_ERROR;
  }
  const uint64_t clusters = (total - layout.dataStart) / layout.sectorsPerCluster;
  // Each FAT entry takes 4 bytes and the first two belong to no cluster. A FAT of 1,000 sectors of
  // 512 bytes has 128,000 entries and so serves at most 127,998 clusters.
  const uint64_t fatEntries = layout.fatSectors * layout.bytesPerSector / 4;
  // The upper limit makes the highest cluster number 0x0FFFFFF6, one below kBadCluster, so a
  // bad-cluster or end-of-chain value never passes IsHeapCluster.
  if (clusters == 0 || clusters + 2 > fatEntries || clusters > 0x0FFFFFF5) {
    EXFAT_REFUSE(m_callback, "the FAT is too short for the volume's clusters; repair the volume");
    return EXFAT_FS_CHECK_ERROR;
  }
  layout.clusterCount = static_cast<uint32_t>(clusters);
  m_layout = layout;
  // The root can be tested only after m_layout is stored, because IsHeapCluster reads the cluster
  // count from there.
  if (!IsHeapCluster(layout.rootCluster)) {
    EXFAT_REFUSE(m_callback, "the boot sector puts the root folder outside the volume; repair the volume");
    return EXFAT_FS_CHECK_ERROR;
  }
  return EXFAT_SUCCESS;
}

// An empty buffer stands for failure, and NextCluster turns it into EXFAT_READ_ERROR. The index
// check keeps a lookup from running past the FAT in use.
DataBuffer FatFS::FatCacheLoadCallback(uint32_t index) {
  DataBuffer sector(m_layout.bytesPerSector, 0);
  if (index >= m_layout.fatSectors ||
      m_device->ReadSector(sector.data(), ActiveFatStart() + index, 1) != 1) {
    return DataBuffer();
  }
  return sector;
}

// With 512-byte sectors, cluster 1000 lies at byte 4,000 of the FAT: sector 7, offset 416. On
// failure `next` is left as it was.
int FatFS::NextCluster(uint32_t cluster, uint32_t* next) {
  const uint64_t offset = uint64_t{cluster} * 4;
  const DataBuffer& sector = m_fatCache.Get(static_cast<uint32_t>(offset / m_layout.bytesPerSector));
  if (sector.empty()) return EXFAT_READ_ERROR;
  *next = readLe32(sector.data() + offset % m_layout.bytesPerSector) & 0x0FFFFFFF;
  return EXFAT_SUCCESS;
}

uint64_t FatFS::ActiveFatStart() const {
  return m_layout.reservedSectors + uint64_t{m_layout.activeFat} * m_layout.fatSectors;
}

// Cluster 2 is the first one in the data area. With dataStart 2,032 and 8 sectors per cluster,
// cluster 5 starts at 2,032 + 3 * 8 = 2,056. A number below 2 would wrap, so callers test
// IsHeapCluster first.
uint64_t FatFS::LogicClusterToPhysSector(uint32_t cluster) const {
  return m_layout.dataStart + (uint64_t{cluster - 2} * m_layout.sectorsPerCluster);
}

// The buffer must hold a full cluster. A short read counts as a failure.
bool FatFS::ReadCluster(void* buffer, uint32_t cluster) {
  if (!IsHeapCluster(cluster)) return false;
  return m_device->ReadSector(buffer, LogicClusterToPhysSector(cluster), m_layout.sectorsPerCluster) ==
         m_layout.sectorsPerCluster;
}

bool FatFS::ReadFatSectors(uint64_t first, uint32_t count, uint8_t* out) {
  // Comparing with the remaining sectors avoids a sum of `first` and `count` that could overflow.
  if (first > m_layout.fatSectors || count > m_layout.fatSectors - first) return false;
  return m_device->ReadSectorWithoutCache(out, ActiveFatStart() + first, count) == count;
}

// Neighbouring clusters are merged into one run. With 8 sectors per cluster, the chain 5, 6, 9
// gives a run of 16 sectors and one of 8. A chain that ends early still returns success with fewer
// sectors; it is ClaimChain, called by CheckTree, that refuses a chain shorter than its file.
int FatFS::GetFileDataRun(uint32_t first, uint64_t maxClusters, std::vector<BitmapMark<uint64_t>>* runs) {
  const uint64_t start = m_device->GetStartSector();
  const uint64_t spc = m_layout.sectorsPerCluster;
  uint32_t cluster = first;
  for (uint64_t taken = 0; taken < maxClusters && IsHeapCluster(cluster); ++taken) {
    const uint64_t sector = start + LogicClusterToPhysSector(cluster);
    if (!runs->empty() && runs->back().end() == sector) {
      runs->back().count += spc;
    } else {
      runs->emplace_back(sector, spc);
    }
    if (int result = NextCluster(cluster, &cluster); result != EXFAT_SUCCESS) {
      EXFAT_LOG(ERROR, "");
      return result;
    }
  }
  return EXFAT_SUCCESS;
}

int FatFS::GetClusterUsage(BitmapMarks<uint32_t>* freeClusters, BitmapMarks<uint32_t>* badClusters) {
  const uint32_t perSector = m_layout.bytesPerSector / 4;
  const uint64_t lastCluster = uint64_t{m_layout.clusterCount} + 1;
  // Entries 0 to lastCluster are needed, rounded up to whole sectors: 127,998 clusters take
  // 128,000 entries, which is 1,000 sectors of 128.
  const uint64_t sectors = (lastCluster + 1 + perSector - 1) / perSector;
  std::vector<uint8_t> chunk(uint64_t{kScanSectors} * m_layout.bytesPerSector);
  uint32_t freeStart = 0, freeCount = 0;
  for (uint64_t first = 0; first < sectors; first += kScanSectors) {
    // The scan fills only the lower half of the progress range; the value stays below 50.
    m_callback->SetCurChildOperationValue(static_cast<unsigned>(first * 50 / sectors));
    if (m_callback->DoMessageLoop() == CCallBackOperate::kCancelled) return EXFAT_CANCELLED;
    const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(kScanSectors, sectors - first));
    if (!ReadFatSectors(first, count, chunk.data())) {
      EXFAT_LOG(ERROR, "");
      return EXFAT_READ_ERROR;
    }
    const uint64_t firstEntry = first * perSector;
    for (uint64_t i = 0; i < uint64_t{count} * perSector; ++i) {
      const uint64_t cluster = firstEntry + i;
      // The first two entries and the padding behind the last cluster are not clusters, and a zero
      // there must not count as free space.
      if (cluster < 2 || cluster > lastCluster) continue;
      const uint32_t value = readLe32(chunk.data() + i * 4) & 0x0FFFFFFF;
      if (value == kBadCluster) badClusters->Insert({static_cast<uint32_t>(cluster), 1});
      if (value != 0) continue;
      // The open run lives outside both loops, so free space that crosses from one chunk to the
      // next stays one run. Free clusters 5, 6, 7 and 9 are inserted as {5, 3} on reaching 9, then
      // {9, 1}.
      if (freeCount && freeStart + freeCount == cluster) {
        ++freeCount;
        continue;
      }
      if (freeCount) freeClusters->Insert({freeStart, freeCount});
      freeStart = static_cast<uint32_t>(cluster);
      freeCount = 1;
    }
  }
  // The last run has no later free cluster to push it out, so it is inserted here.
  if (freeCount) freeClusters->Insert({freeStart, freeCount});
  return EXFAT_SUCCESS;
}

// Cluster 70 is bit 6 of word 1. The caller must have checked the number with IsHeapCluster, as
// the bitmap ends at the last cluster.
bool FatFS::Claim(uint32_t cluster) {
  uint64_t& word = m_claimed[cluster / 64];
  const uint64_t bit = uint64_t{1} << (cluster % 64);
  if (word & bit) return false;
  word |= bit;
  return true;
}

int FatFS::ClaimChain(uint32_t first, uint64_t needed, uint64_t maxClusters) {
  uint32_t cluster = first;
  uint64_t length = 0;
  while (true) {
    if (!IsHeapCluster(cluster)) {
      EXFAT_REFUSE(m_callback, "the chain from cluster ", first, " leaves the volume at ", cluster,
                   "; repair the volume");
      return EXFAT_FS_CHECK_ERROR;
    }
    // The bitmap covers every chain claimed so far in this check, so one test finds both a loop
    // and a cluster shared with another file or folder. It also guarantees that the loop ends.
    if (!Claim(cluster)) {
      EXFAT_REFUSE(m_callback, "cluster ", cluster, " is reached twice (a loop or a cross-link, from cluster ", first,
                   "); repair the volume");
      return EXFAT_FS_CHECK_ERROR;
    }
    // Only folders are given a real limit; CheckTree passes UINT64_MAX for files.
    if (++length > maxClusters) {
      EXFAT_REFUSE(m_callback, "the folder at cluster ", first, " is longer than ", kMaxDirBytes >> 20,
                   " MiB, the most an exFAT folder may hold");
      return EXFAT_FS_CHECK_ERROR;
    }
    uint32_t next = 0;
    if (int result = NextCluster(cluster, &next); result != EXFAT_SUCCESS) return result;
    if (next >= kEndOfChain) break;
    // Tested here so that the refusal names a free or bad cluster; the check at the top of the
    // loop would report both as leaving the volume.
    if (next == 0 || next == kBadCluster) {
      EXFAT_REFUSE(m_callback, "the chain from cluster ", first,
                   " runs through a free or bad cluster; repair the volume");
      return EXFAT_FS_CHECK_ERROR;
    }
    cluster = next;
  }
  // A chain longer than needed is accepted, and its extra clusters are claimed too.
  if (length < needed) {
    EXFAT_REFUSE(m_callback, "the chain from cluster ", first, " is shorter than its file; repair the volume");
    return EXFAT_FS_CHECK_ERROR;
  }
  return EXFAT_SUCCESS;
}

// A folder that CheckTree has not sized is given one cluster, the least any folder takes.
uint64_t FatFS::GetDirBytes(uint32_t firstCluster) const {
  auto it = m_dirBytes.find(firstCluster);
  return it == m_dirBytes.end() ? GetBytesPerCluster() : it->second;
}

// The iterator already stands on its first entry. A failed read does not give a null pointer but
// shows in that entry's error code.
std::shared_ptr<FatDirEntryIterator> FatFS::GetDirEntryIterator(uint32_t cluster) {
  return std::make_shared<FatDirEntryIterator>(this, cluster);
}

RecurseDirIterator FatFS::GetDirEntryIterator() {
  return RecurseDirIterator(GetDirEntryIterator(m_layout.rootCluster));
}

int FatFS::CheckTree(TreeFacts* facts) {
  *facts = {};
  // One bit for each cluster number up to clusterCount + 1, rounded up to whole 64-bit words.
  m_claimed.assign((uint64_t{m_layout.clusterCount} + 2 + 63) / 64, 0);
  m_dirBytes.clear();
  const uint64_t clusterBytes = GetBytesPerCluster();
  const uint64_t maxDirClusters = MaxDirClusters();
  // The root is claimed before the walk, so any file or folder pointing into its chain is refused
  // as a cross-link.
  if (int result = ClaimChain(m_layout.rootCluster, 1, maxDirClusters); result != EXFAT_SUCCESS) return result;
  std::unordered_map<uint32_t, uint64_t> slots;  // 32-byte exFAT entries per directory
  slots[m_layout.rootCluster] = 2;               // the bitmap and up-case table entries
  RecurseDirIterator walk = GetDirEntryIterator();
  for (uint64_t step = 0;; ++walk, ++step) {
    ConversionEntry* entry = walk.GetEntry();
    // Whatever stopped the walk itself, such as an encrypted entry, a duplicate name or an
    // unreadable cluster, is returned from here.
    if (entry->HasError()) return entry->GetErrorCode();
    if (!entry->HasMore()) break;
    const auto type = entry->GetType();
    if (type == ConversionEntry::ET_DIR_END) continue;
    ++facts->entries;
    // A short name's one slot becomes three exFAT entries, and a long set
    // may start a cluster further on: a FAT folder that fits may still make
    // an exFAT one too long.
    uint64_t& filled = slots[entry->GetParent()];
    // Counted in 32-byte slots: a ten-unit name makes a set of 64 + 32 = 96 bytes, which is 3
    // slots.
    filled = EntrySetPlacement::End(filled, entry->GetBufSize() / 32, clusterBytes / 32);
    if (filled * 32 > kMaxDirBytes) {
      EXFAT_REFUSE(m_callback, "the entries of the folder at cluster ", entry->GetParent(), " take more than ",
                   kMaxDirBytes >> 20, " MiB as exFAT, the most an exFAT folder may hold");
      return EXFAT_FS_CHECK_ERROR;
    }
    const auto* source = static_cast<Fat2ExfatEntry*>(entry);
    const uint32_t first = source->SourceFirstCluster();
    int result = EXFAT_SUCCESS;
    if (type == ConversionEntry::ET_FILE) {
      const uint64_t needed = (source->FileSize() + clusterBytes - 1) / clusterBytes;
      if (first == 0 && needed > 0) {
        EXFAT_REFUSE(m_callback, "a file of ", source->FileSize(), " bytes has no cluster; repair the volume");
        result = EXFAT_FS_CHECK_ERROR;
      } else if (first != 0) {
        result = ClaimChain(first, needed, UINT64_MAX);
      }
      facts->usedClusters += needed;
    } else if (type == ConversionEntry::ET_DIR) {
      if (first == m_layout.rootCluster || first == 0) {
        EXFAT_REFUSE(m_callback, "a folder entry points at cluster ", first, "; repair the volume");
        result = EXFAT_FS_CHECK_ERROR;
      } else {
        result = ClaimChain(first, 1, maxDirClusters);
        // Adding 0 creates the record for a folder that may turn out to be empty, so that the loop
        // at the end still gives it a size.
        slots[first] += 0;
      }
    }
    if (result != EXFAT_SUCCESS) return result;
    if (step % 256 == 0) {
      if (m_callback->DoMessageLoop() == CCallBackOperate::kCancelled) return EXFAT_CANCELLED;
    }
  }
  // Sizes are settled only once every entry has been counted. 200 slots take 6,400 bytes, so with
  // 4,096-byte clusters the folder gets 2 clusters, or 8,192 bytes; an empty folder still gets
  // one.
  for (const auto& [dir, count] : slots) {
    const uint64_t clusters = std::max<uint64_t>(1, (count * 32 + clusterBytes - 1) / clusterBytes);
    m_dirBytes[dir] = clusters * clusterBytes;
    facts->dirClusters += clusters;
  }
  return EXFAT_SUCCESS;
}
