/*
 * Checks an exFAT boot sector once, at Init, and keeps its geometry in m_layout, which the later
 * calls depend on. A request for free clusters goes through readBitmap to findBitmap, which scans
 * the root directory, and to chain, which follows the FAT; both fetch bytes through read.
 * readBitmap tests the layout and the device first, because chain and findBitmap dereference
 * m_layout unchecked.
 */
#include "FuncLayer/DiskParse/CExFatParse.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "FuncLayer/DiskParse/ExFatOnDisk.h"
#include "FuncLayer/DiskParse/VolumeReader.h"

namespace {

using namespace exfat;
// The highest cluster number is the count plus 1, here 0xFFFFFFF6, so no cluster number can equal
// the marks exFAT keeps from 0xFFFFFFF7 up.
constexpr uint32_t kMaxClusterCount = 0xFFFFFFF5;
constexpr uint16_t kVolumeDirty = 0x0002;
constexpr uint16_t kMediaFailure = 0x0004;

}  // namespace

void CExFatParse::Init(BlockSource* device, uint64_t firstBlock) {
  m_pDiskIo = device;
  m_firstBlock = firstBlock;
  // Dropped before the read, so that a failed second Init cannot leave the previous volume's
  // geometry in use.
  m_layout.reset();
  if (device) readBoot();
}

bool CExFatParse::read(uint64_t offset, void* buffer, uint64_t length) {
  VolumeReader reader(m_pDiskIo, m_firstBlock);
  return reader.Read(offset, buffer, length);
}

bool CExFatParse::readBoot() {
  uint8_t sector[512] = {};
  if (!read(0, sector, sizeof sector)) return false;
  ExFatBootSector b;
  std::memcpy(&b, sector, sizeof b);
  if (std::string_view(b.fileSystemName, 8) != "EXFAT   " || sector[510] != 0x55 || sector[511] != 0xAA) return false;
  if (b.bytesPerSectorShift < 9 || b.bytesPerSectorShift > 12) return false;
  // The line above limits the sector shift to 9..12, so the subtraction cannot go negative. With
  // 512-byte sectors (shift 9) the cluster shift may reach 16, a 32 MiB cluster.
  if (b.sectorsPerClusterShift > 25 - b.bytesPerSectorShift || b.numberOfFats != 1) return false;
  if (b.clusterCount == 0 || b.clusterCount > kMaxClusterCount) return false;
  const uint64_t sector64 = uint64_t{1} << b.bytesPerSectorShift;
  // Numbering starts at 2, so the FAT holds two entries more than there are clusters. 1000
  // clusters with 512-byte sectors need 1002 x 4 = 4008 bytes, rounded up to 8 sectors.
  const uint64_t fatNeeds = ((uint64_t{b.clusterCount} + 2) * 4 + sector64 - 1) / sector64;
  if (b.fatOffset < 24 || b.fatLength < fatNeeds) return false;
  if (uint64_t{b.fatOffset} + b.fatLength > b.clusterHeapOffset) return false;
  const uint64_t heapSectors = uint64_t{b.clusterCount} << b.sectorsPerClusterShift;
  if (b.volumeLength > (uint64_t{1} << (64 - 12)) || b.clusterHeapOffset + heapSectors > b.volumeLength) return false;
  if (b.rootDirectoryCluster < kFirstCluster || b.rootDirectoryCluster > uint64_t{b.clusterCount} + 1) return false;
  Layout l;
  l.bytesPerSector = static_cast<uint32_t>(sector64);
  l.clusterBytes = sector64 << b.sectorsPerClusterShift;
  l.fatOffset = uint64_t{b.fatOffset} * sector64;
  l.heapOffset = uint64_t{b.clusterHeapOffset} * sector64;
  l.clusterCount = b.clusterCount;
  l.rootCluster = b.rootDirectoryCluster;
  l.volumeBytes = b.volumeLength * sector64;
  l.volumeFlags = b.volumeFlags;
  m_layout = l;
  return true;
}

CleanState CExFatParse::GetCleanState() const {
  if (!m_layout) return CleanState::Unreadable;
  return m_layout->volumeFlags & (kVolumeDirty | kMediaFailure) ? CleanState::Dirty : CleanState::Clean;
}

// True only if the end mark turns up within `limit` clusters. On false, `clusters` keeps what was
// gathered so far, which readBitmap relies on.
bool CExFatParse::chain(uint32_t first, uint64_t limit, std::vector<uint32_t>& clusters) {
  const Layout& l = *m_layout;
  clusters.clear();
  std::vector<uint8_t> fatSector(l.bytesPerSector);
  // Matches no sector index, so the first pass loads one; neighbouring entries then share the
  // loaded sector.
  uint64_t cachedSector = UINT64_MAX;
  // A chain never holds more clusters than the heap: a longer one loops.
  for (uint32_t c = first; clusters.size() < limit;) {
    if (c < kFirstCluster || c > uint64_t{l.clusterCount} + 1) return false;
    clusters.push_back(c);
    const uint64_t at = uint64_t{c} * 4;
    if (at / l.bytesPerSector != cachedSector) {
      cachedSector = at / l.bytesPerSector;
      if (!read(l.fatOffset + cachedSector * l.bytesPerSector, fatSector.data(), fatSector.size())) return false;
    }
    uint32_t next = 0;
    std::memcpy(&next, fatSector.data() + at % l.bytesPerSector, 4);
    if (next == kEndOfChain) return true;
    c = next;
  }
  return false;
}

bool CExFatParse::findBitmap(uint32_t& first, uint64_t& length) {
  const Layout& l = *m_layout;
  std::vector<uint32_t> clusters;
  const uint64_t limit = std::min<uint64_t>(l.clusterCount, std::max<uint64_t>(kMaxDirectoryBytes / l.clusterBytes, 1));
  if (!chain(l.rootCluster, limit, clusters)) return false;
  std::vector<uint8_t> data(l.clusterBytes);
  for (uint32_t c : clusters) {
    if (!read(l.heapOffset + uint64_t{c - kFirstCluster} * l.clusterBytes, data.data(), data.size())) return false;
    for (size_t at = 0; at + kEntryBytes <= data.size(); at += kEntryBytes) {
      if (data[at] == kEndOfDirectory) return false;
      if (data[at] != kBitmapEntry) continue;
      ExFatBitmapEntry e;
      std::memcpy(&e, data.data() + at, sizeof e);
      if (e.bitmapFlags & 1) continue;  // the second FAT's, which one-FAT volumes do not have
      first = e.firstCluster;
      length = e.dataLength;
      return true;
    }
  }
  return false;
}

bool CExFatParse::readBitmap(std::vector<uint8_t>& bits) {
  if (!m_layout || !m_pDiskIo) return false;
  const Layout& l = *m_layout;
  uint32_t first = 0;
  uint64_t length = 0;
  const uint64_t needed = (uint64_t{l.clusterCount} + 7) / 8;
  // The entry's length is only checked, with up to one cluster of slack; the amount read below
  // comes from `needed`, 126 bytes for 1001 clusters.
  if (!findBitmap(first, length) || length < needed || length > needed + l.clusterBytes) return false;
  std::vector<uint32_t> clusters;
  const uint64_t count = (needed + l.clusterBytes - 1) / l.clusterBytes;
  // Only the clusters the bitmap needs are followed; a chain that ends or
  // leaves the heap before them is refused.
  chain(first, count, clusters);
  // The count decides, not chain's result, which is also false when the chain merely runs on past
  // `count`.
  if (clusters.size() != count) return false;
  bits.assign(count * l.clusterBytes, 0);
  for (uint64_t i = 0; i < count; ++i) {
    if (!read(l.heapOffset + uint64_t{clusters[i] - kFirstCluster} * l.clusterBytes, bits.data() + i * l.clusterBytes,
              l.clusterBytes))
      return false;
  }
  bits.resize(needed);
  return true;
}

bool CExFatParse::GetFreeClusters(UsedRunMap& free) {
  std::vector<uint8_t> bits;
  if (!readBitmap(bits)) return false;
  UsedRunMap found;
  // Example with 8 clusters and the byte 0x19 (bits 0, 3 and 4 set): bits 1-2 become the run 3 ->
  // 2, bits 5-7 the run 7 -> 3.
  uint64_t open = 0, openLength = 0;
  for (uint64_t bit = 0; bit < m_layout->clusterCount; ++bit) {
    if (bits[bit >> 3] & (1u << (bit & 7))) {
      if (openLength) found.emplace(open + kFirstCluster, openLength);
      openLength = 0;
    } else if (openLength++ == 0) {
      open = bit;
    }
  }
  // A run that reaches the last cluster meets no set bit to close it.
  if (openLength) found.emplace(open + kFirstCluster, openLength);
  free.insert(found.begin(), found.end());
  return true;
}
