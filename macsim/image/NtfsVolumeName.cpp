/*
 * Edits two bytes in place in each of the two copies of the volume record. The boot sector gives
 * the cluster size, record size and both table positions; each copy is then read, checked and
 * searched for the name. The search works on a record with its block ends restored, while the
 * write must hit the bytes as stored, so every offset found is translated back before use. Writing
 * starts only after both copies have passed.
 */
#include "image/NtfsVolumeName.h"

#include <fcntl.h>

#include <optional>
#include <vector>

#include "image/Backing.h"
#include "image/ImageFile.h"
#include "image/OnDisk.h"

namespace macsim::NtfsVolumeName {
namespace {

using OnDisk::le;
constexpr uint64_t kBlock = 512;        // update-sequence stride of MFT records
constexpr uint64_t kVolumeRecord = 3;   // $Volume
constexpr uint64_t kVolumeNameType = 0x60;

// Zero is refused explicitly, since the bit test alone would accept it.
bool powerOfTwo(uint64_t v) { return v && !(v & (v - 1)); }

struct Layout {
  uint64_t cluster = 0, recordSize = 0, mft = 0, mirror = 0;
};

std::optional<Layout> layout(const std::string& path) {
  OnDisk::NtfsBoot b{};
  std::string boot = ImageFile::readBytes(path, 0, 512);
  if (!OnDisk::load(boot, b) || std::string(b.oem, 8) != "NTFS    ") return std::nullopt;
  uint64_t sector = le(boot, 11, 2), cluster = sector * OnDisk::ntfsSectorsPerCluster(b.sectorsPerCluster);
  // ntfsSectorsPerCluster gives 0 for a field it cannot use; the cluster is then 0 and refused
  // here, which also keeps the division by cluster below valid.
  if (!powerOfTwo(sector) || sector < 512 || sector > 4096 || !powerOfTwo(cluster) || cluster > (2u << 20)) return std::nullopt;
  Layout l;
  l.cluster = cluster;
  // A positive field counts clusters, a negative one is a power of two in bytes: -10 means 1024.
  // Zero yields 1, which the size check below refuses.
  l.recordSize = b.clustersPerRecord > 0 ? b.clustersPerRecord * cluster : 1ull << -b.clustersPerRecord;
  l.mft = le(boot, 48, 8);
  l.mirror = le(boot, 56, 8);
  uint64_t size = ImageFile::sizeOf(path), records = (kVolumeRecord + 1) * l.recordSize;
  if (l.recordSize < kBlock || l.recordSize > 65536 || l.recordSize % kBlock) return std::nullopt;
  for (uint64_t lcn : {l.mft, l.mirror}) {
    // The first test bounds lcn so that the product in the second cannot overflow. The second
    // wants records 0 to 3 inside the volume, 4096 bytes for 1024-byte records.
    if (lcn > size / cluster || lcn * cluster + records > size) return std::nullopt;
  }
  return l;
}

// Where in the stored record the two bytes at `at` of the fixed-up record
// live: the last two bytes of each 512-byte block are kept in the update
// sequence array.
std::optional<uint64_t> storedAt(const std::string& record, uint64_t at) {
  if (at % kBlock != kBlock - 2) return at;
  // Entry 0 of the array is the sequence number, so block 0 uses entry 1. With the array at 48, a
  // unit at 510 is stored at 50.
  uint64_t usaOffset = le(record, 4, 2), entry = at / kBlock + 1;
  if (usaOffset + entry * 2 + 2 > record.size()) return std::nullopt;
  return usaOffset + entry * 2;
}

// Offset in the record of the first unit of the $VOLUME_NAME value.
std::optional<uint64_t> nameAt(std::string record) {
  // `record` is a copy because the fix-up below changes it; the caller's string stays as stored,
  // as storedAt needs. A 1024-byte record must have a count of 3, and the array must end before
  // byte 510 so that the fix-up cannot overwrite it.
  uint64_t usaOffset = le(record, 4, 2), usaCount = le(record, 6, 2);
  if (record.compare(0, 4, "FILE") != 0 || usaCount != record.size() / kBlock + 1 ||
      usaOffset < 8 || usaOffset + usaCount * 2 > kBlock - 2) {
    return std::nullopt;
  }
  for (uint64_t i = 1; i < usaCount; ++i) {
    record[i * kBlock - 2] = record[usaOffset + i * 2];
    record[i * kBlock - 1] = record[usaOffset + i * 2 + 1];
  }
  uint64_t inUse = le(record, 24, 4);
  if (inUse > record.size()) return std::nullopt;
  for (uint64_t at = le(record, 20, 2); at + 24 <= inUse;) {
    uint64_t type = le(record, at, 4), len = le(record, at + 4, 4);
    // A length of at least 24 also guarantees that the walk advances.
    if (type == 0xFFFFFFFF || len < 24 || len % 8 || at + len > inUse) break;
    if (type == kVolumeNameType) {
      uint64_t valueLength = le(record, at + 16, 4), valueOffset = le(record, at + 20, 2);
      // Only a resident value of at least one unit will do. An even position keeps the unit from
      // straddling a block's last two bytes, a case storedAt does not handle.
      if (record[at + 8] != 0 || valueLength < 2 || valueOffset + valueLength > len || (at + valueOffset) % 2) {
        return std::nullopt;
      }
      return at + valueOffset;
    }
    at += len;
  }
  return std::nullopt;
}

}  // namespace

bool replaceFirstUnit(const std::string& path, uint16_t from, uint16_t to, std::string* why) {
  auto l = layout(path);
  if (!l) {
    if (why) *why = "the NTFS volume could not be read";
    return false;
  }
  // Find both places before writing either, so a bad mirror changes nothing.
  std::vector<std::pair<uint64_t, uint64_t>> writes;  // record start, offset in it
  for (uint64_t lcn : {l->mft, l->mirror}) {
    uint64_t start = lcn * l->cluster + kVolumeRecord * l->recordSize;
    std::string record = ImageFile::readBytes(path, start, static_cast<size_t>(l->recordSize));
    auto at = record.size() == l->recordSize ? nameAt(record) : std::nullopt;
    auto stored = at ? storedAt(record, *at) : std::nullopt;
    // The stored bytes are compared, at the same offset that will be written.
    if (!stored || le(record, *stored, 2) != from) {
      if (why) *why = "the NTFS volume name is not where it should be";
      return false;
    }
    writes.emplace_back(start, *stored);
  }
  // Low byte first, as UTF-16LE is stored: 0x002D becomes 2D 00.
  const char unit[2] = {static_cast<char>(to & 0xFF), static_cast<char>(to >> 8)};
  const auto volume = Backing::open(path, O_WRONLY);
  for (const auto& [start, offset] : writes) {
    if (!volume || !volume->write(start + offset, unit, 2)) {
      if (why) *why = "cannot write the NTFS volume name";
      return false;
    }
  }
  return true;
}

}  // namespace macsim::NtfsVolumeName
