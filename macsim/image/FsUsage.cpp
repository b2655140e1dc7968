/*
 * Works out the total and used bytes of a file system by counting its allocated clusters. measure
 * picks a reader by kind; each reader loads the 512-byte boot record, checks the geometry against
 * the window, finds the allocation data and counts. FAT entries are tested one by one, while exFAT
 * and NTFS both end in a bitmap that popcount adds up. A failed check ends in an empty optional.
 */
#include "image/FsUsage.h"

#include <bit>
#include <vector>

#include "image/ImageFile.h"
#include "image/OnDisk.h"

namespace macsim::FsUsage {
namespace {

using OnDisk::le;
constexpr uint64_t kMaxMetadata = 64ull << 20;  // never read more than this much of a FAT or bitmap

bool powerOfTwo(uint64_t v) { return v && !(v & (v - 1)); }

// Counts the set bits among the first count bits, lowest bit of each byte first. For count 13 that
// is one whole byte and the next one masked with 0x1F, so padding bits after the last cluster are
// not taken for used ones.
uint64_t popcount(const std::string& bits, uint64_t count) {
  uint64_t full = std::min<uint64_t>(count / 8, bits.size()), ones = 0;
  for (uint64_t i = 0; i < full; ++i) ones += std::popcount(static_cast<unsigned char>(bits[i]));
  if (count % 8 && full < bits.size()) {
    ones += std::popcount(static_cast<unsigned>(static_cast<unsigned char>(bits[full]) & ((1u << (count % 8)) - 1)));
  }
  return ones;
}

std::optional<FsSpace> fat(const std::string& path, uint64_t offset, uint64_t length) {
  OnDisk::FatBoot b{};
  std::string boot = ImageFile::readBytes(path, offset, 512);
  if (!OnDisk::load(boot, b)) return std::nullopt;
  uint64_t bps = le(boot, 11, 2), spc = b.sectorsPerCluster, reserved = le(boot, 14, 2), fats = b.fatCount;
  uint64_t fatSize = le(boot, 22, 2) ? le(boot, 22, 2) : le(boot, 36, 4);
  uint64_t total = le(boot, 19, 2) ? le(boot, 19, 2) : le(boot, 32, 4);
  // The root folder's 32-byte entries, rounded up to whole sectors. bps is not checked until the
  // next line, so max() keeps a zero from dividing here.
  uint64_t rootSectors = (le(boot, 17, 2) * 32 + bps - 1) / std::max<uint64_t>(bps, 1);
  if (!powerOfTwo(bps) || bps < 512 || bps > 4096 || !powerOfTwo(spc) || fats == 0 || fats > 4) return std::nullopt;
  uint64_t dataStart = reserved + fats * fatSize + rootSectors;
  if (total * bps > length || dataStart >= total) return std::nullopt;
  // The cluster count alone decides the FAT width. A floppy with 2880 sectors, 1 reserved, two
  // FATs of 9 and 14 root sectors has its data at 33, so 2847 clusters and FAT12.
  uint64_t clusters = (total - dataStart) / spc;
  int bits = clusters < 4085 ? 12 : clusters < 65525 ? 16 : 32;
  // Reads just the part of the first FAT that covers the clusters: 2849 entries of 12 bits take
  // 4273 bytes, and 2 more leave room for the last two-byte read.
  uint64_t fatBytes = std::min<uint64_t>(fatSize * bps, (clusters + 2) * bits / 8 + 2);
  if (fatBytes > kMaxMetadata) return std::nullopt;
  std::string table = ImageFile::readBytes(path, offset + reserved * bps, static_cast<size_t>(fatBytes));
  if (table.empty()) return std::nullopt;
  uint64_t used = 0;
  // Entries 0 and 1 stand for no cluster, so the data clusters are numbered from 2.
  for (uint64_t c = 2; c < clusters + 2; ++c) {
    // FAT32 keeps its top four bits reserved, hence the mask. FAT12 packs two entries into three
    // bytes: cluster 2 is the low 12 bits at byte 3, cluster 3 the high 12 bits at byte 4.
    uint64_t entry = bits == 32 ? le(table, c * 4, 4) & 0x0FFFFFFF
                     : bits == 16 ? le(table, c * 2, 2)
                                  : (le(table, c * 3 / 2, 2) >> ((c & 1) * 4)) & 0xFFF;
    if (entry) ++used;
  }
  uint64_t cluster = bps * spc;
  return FsSpace{clusters * cluster, used * cluster, static_cast<uint32_t>(cluster)};
}

std::optional<FsSpace> exfat(const std::string& path, uint64_t offset, uint64_t length) {
  OnDisk::ExfatBoot b{};
  std::string boot = ImageFile::readBytes(path, offset, 512);
  if (!OnDisk::load(boot, b) || std::string(b.name, 8) != "EXFAT   ") return std::nullopt;
  uint64_t sectorShift = b.bytesPerSectorShift, clusterShift = b.sectorsPerClusterShift;
  // Bounding the shifts first keeps the ones below in range: sectors of 512 to 4096 bytes,
  // clusters of at most 32 MiB.
  if (sectorShift < 9 || sectorShift > 12 || sectorShift + clusterShift > 25) return std::nullopt;
  uint64_t sector = 1ull << sectorShift, cluster = sector << clusterShift;
  uint64_t heap = le(boot, 88, 4) * sector, clusters = le(boot, 92, 4), root = le(boot, 96, 4);
  if (heap + clusters * cluster > length || root < 2 || root >= clusters + 2) return std::nullopt;
  // Looks for the bitmap entry in the first cluster of the root folder only; without one there,
  // the answer is empty.
  std::string dir = ImageFile::readBytes(path, offset + heap + (root - 2) * cluster, static_cast<size_t>(cluster));
  for (size_t at = 0; at + 32 <= dir.size(); at += 32) {
    if (static_cast<unsigned char>(dir[at]) != 0x81) continue;  // allocation bitmap entry
    uint64_t first = le(dir, at + 20, 4), bytes = le(dir, at + 24, 8);
    if (first < 2 || first >= clusters + 2 || bytes < (clusters + 7) / 8 || bytes > kMaxMetadata) return std::nullopt;
    std::string bitmap =
        ImageFile::readBytes(path, offset + heap + (first - 2) * cluster, static_cast<size_t>((clusters + 7) / 8));
    if (bitmap.empty()) return std::nullopt;
    return FsSpace{clusters * cluster, popcount(bitmap, clusters) * cluster, static_cast<uint32_t>(cluster)};
  }
  return std::nullopt;
}

// Applies the update-sequence fix-ups of an MFT record in place.
bool fixup(std::string& record, uint64_t sector) {
  // NTFS overwrites the last two bytes of each sector of a record with a check number and keeps
  // the real ones in an array. For 1024 bytes in 512-byte sectors usaCount is 3, and bytes 510 and
  // 1022 onward are restored.
  uint64_t usaOffset = le(record, 4, 2), usaCount = le(record, 6, 2);
  if (usaCount < 2 || usaOffset + usaCount * 2 > record.size() || (usaCount - 1) * sector > record.size()) return false;
  for (uint64_t i = 1; i < usaCount; ++i) {
    size_t end = static_cast<size_t>(i * sector - 2);
    record[end] = record[usaOffset + i * 2];
    record[end + 1] = record[usaOffset + i * 2 + 1];
  }
  return true;
}

// Reads the bytes a non-resident attribute's run list points at, up to `want` bytes.
std::string readRuns(const std::string& path, uint64_t offset, const std::string& rec, size_t runs,
                     uint64_t cluster, uint64_t want, uint64_t clusters) {
  std::string out;
  int64_t lcn = 0;
  while (runs < rec.size() && rec[runs] != 0 && out.size() < want) {
    unsigned head = static_cast<unsigned char>(rec[runs]);
    // The low half of the head byte is the size of the length field, the high half that of the
    // offset field. The bytes 21 18 34 56 (hex) mean 24 clusters, 0x5634 on from the previous
    // run's start.
    size_t lenBytes = head & 0xF, offBytes = head >> 4;
    if (lenBytes == 0 || lenBytes > 8 || offBytes > 8 || runs + 1 + lenBytes + offBytes > rec.size()) return {};
    uint64_t count = le(rec, runs + 1, lenBytes);
    int64_t delta = static_cast<int64_t>(le(rec, runs + 1 + lenBytes, offBytes));
    // Offsets are signed, as a run may lie before the last one: a single byte 0xF0 reads as 240
    // and becomes -16. Eight bytes already fill the integer.
    if (offBytes && offBytes < 8 && (delta >> (offBytes * 8 - 1)) & 1) delta -= int64_t{1} << (offBytes * 8);
    lcn += delta;
    if (lcn < 0 || static_cast<uint64_t>(lcn) + count > clusters) return {};
    uint64_t n = std::min<uint64_t>(count * cluster, want - out.size());
    std::string part = ImageFile::readBytes(path, offset + static_cast<uint64_t>(lcn) * cluster, static_cast<size_t>(n));
    if (part.size() != n) return {};
    out += part;
    runs += 1 + lenBytes + offBytes;
  }
  return out;
}

std::optional<FsSpace> ntfs(const std::string& path, uint64_t offset, uint64_t length) {
  OnDisk::NtfsBoot b{};
  std::string boot = ImageFile::readBytes(path, offset, 512);
  if (!OnDisk::load(boot, b) || std::string(b.oem, 8) != "NTFS    ") return std::nullopt;
  uint64_t sector = le(boot, 11, 2), cluster = sector * OnDisk::ntfsSectorsPerCluster(b.sectorsPerCluster);
  if (!powerOfTwo(sector) || sector < 512 || sector > 4096 || !powerOfTwo(cluster) || cluster > (2u << 20)) return std::nullopt;
  uint64_t clusters = le(boot, 40, 8) * sector / cluster, mft = le(boot, 48, 8);
  // A negative value is a power of two in bytes: -10 gives 1024.
  uint64_t recordSize = b.clustersPerRecord > 0 ? b.clustersPerRecord * cluster : 1ull << -b.clustersPerRecord;
  if (clusters * cluster > length || mft >= clusters || recordSize < 512 || recordSize > 65536) return std::nullopt;
  // Record 6 of the MFT describes $Bitmap. Its fix-ups must be undone before an attribute is read,
  // since one may cross a sector's end.
  std::string rec = ImageFile::readBytes(path, offset + mft * cluster + 6 * recordSize, static_cast<size_t>(recordSize));
  if (rec.size() < 48 || rec.compare(0, 4, "FILE") != 0 || !fixup(rec, sector)) return std::nullopt;
  for (size_t at = le(rec, 20, 2); at + 16 <= rec.size();) {
    uint64_t type = le(rec, at, 4), len = le(rec, at + 4, 4);
    // A length under 16 also stops the walk, so a zero length cannot loop forever.
    if (type == 0xFFFFFFFF || len < 16 || at + len > rec.size()) break;
    if (type == 0x80 && rec[at + 8] == 1) {  // non-resident $DATA of $Bitmap
      uint64_t want = (clusters + 7) / 8;
      if (want > kMaxMetadata) return std::nullopt;
      std::string bitmap = readRuns(path, offset, rec, at + le(rec, at + 32, 2), cluster, want, clusters);
      // readRuns returns less than want when the run list ends early or is refused, so the size is
      // checked before counting.
      if (bitmap.size() < want) return std::nullopt;
      return FsSpace{clusters * cluster, popcount(bitmap, clusters) * cluster, static_cast<uint32_t>(cluster)};
    }
    at += len;
  }
  return std::nullopt;
}

}  // namespace

std::optional<FsSpace> measure(const std::string& kind, const std::string& path, uint64_t offset, uint64_t length) {
  if (kind == "msdos") return fat(path, offset, length);
  if (kind == "exfat") return exfat(path, offset, length);
  if (kind == "ntfs") return ntfs(path, offset, length);
  return std::nullopt;
}

}  // namespace macsim::FsUsage
