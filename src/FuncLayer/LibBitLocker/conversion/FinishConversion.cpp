/*
 * Puts a file system's own boot sectors back in place of BitLocker's and zeroes the BitLocker
 * structures. toPlain() works from the parsed metadata of a decrypted volume and writes the boot
 * sectors before it wipes. resume() has just sector 0 and its finish marker to go by, takes the
 * boot sector from the volume's last sector and writes it after the wipes. Both make their checks
 * before the first write, and the flushes between the stages keep their order on the device.
 */
#include "FuncLayer/LibBitLocker/conversion/FinishConversion.h"

#include <cstring>
#include <vector>

#include "FuncLayer/LibBitLocker/BitLockerManager.h"
#include "FuncLayer/LibBitLocker/metadata/OnDisk.h"
#include "FuncLayer/LibBitLocker/utils/Utils.h"

namespace bitlocker {

using metadata::fve_boot_sector;
using metadata::finish_marker_t;
using bytes = std::vector<uint8_t>;

namespace {
constexpr char kMarker[8] = {'C', 'O', 'N', 'V', 'D', 'O', 'N', 'E'};
constexpr size_t kMarkerCovered = offsetof(finish_marker_t, crc32);

void wipe(BitLockerManager& engine, uint64_t offset, uint64_t size) {
  // Offset 0 is taken as an unused entry, which also keeps sector 0 from being zeroed here.
  if (offset == 0 || size == 0) return;
  const bytes zeros(size, 0);
  engine.WriteRawData(zeros.data(), zeros.size(), offset);
}

uint64_t lastSectorOffset(const BitLockerManager& engine, uint64_t sector) {
  // Needs a volume of at least one sector, or the subtraction wraps. For 1,049,000 bytes and
  // 512-byte sectors the result is 2048 * 512 - 512 = 1,048,064.
  return engine.PhysicalVolumeSize() / sector * sector - sector;
}

// Wipes every BitLocker structure the parsed metadata names.
void wipeStructures(BitLockerManager& engine) {
  auto& m = engine.metadata();
  for (uint64_t offset : m.information_offset()) wipe(engine, offset, information_block_size());
  // At least one sector, more when the region list outgrows it: 100 regions take 56 + 800 = 856
  // bytes before alignment.
  const uint64_t eowSize = m.eow_alloc_align(std::max<uint64_t>(m.sector_size(), 56 + 8 * m.eow_region_count()));
  for (uint64_t offset : m.eow_information_offset()) wipe(engine, offset, eowSize);
  for (const auto& p : m.metadata_ctrl().eow.bitmap) wipe(engine, p.offset, p.size);
  for (const auto& p : m.metadata_ctrl().eow.convlog) wipe(engine, p.offset, p.size);
  wipe(engine, m.vblock_offset(), m.vblock_size());
}
}  // namespace

BitLockerError FinishConversion::toPlain(BitLockerManager& engine) {
  auto& m = engine.metadata();
  const uint64_t sector = engine.SectorSize(), vbSize = m.vblock_size(), vbOffset = m.vblock_offset();
  // The relocated copy must start at or after vbSize, so that writing the boot sectors to the
  // volume's start cannot overwrite it. Its offset is compared with the volume size before the
  // subtraction, which could otherwise wrap.
  if (sector == 0 || m.encrypted_volume_size() != 0 || m.journal().active || !m.full_decrypted(false) ||
      vbSize < sector || vbSize % sector != 0 || vbOffset < vbSize || vbOffset > engine.PhysicalVolumeSize() ||
      vbSize > engine.PhysicalVolumeSize() - vbOffset) {
    return BitLockerError::NotConvertible;
  }
  bytes boot(vbSize);
  engine.ReadRawData(boot.data(), boot.size(), vbOffset);
  if (std::memcmp(boot.data() + 3, metadata::kFveSignature, 8) == 0) return BitLockerError::NotConvertible;

  if (vbSize > sector) engine.WriteRawData(boot.data() + sector, vbSize - sector, sector);
  engine.FlushVolume();
  // The boot sector before the wipes: until it lands every reader finds the
  // BitLocker volume whole, and from then on the file system, whatever a power
  // cut keeps of the wipes (they touch only BitLocker's own blocks).
  engine.WriteRawData(boot.data(), sector, 0);
  engine.FlushVolume();
  wipeStructures(engine);
  engine.FlushVolume();
  return BitLockerError::None;
}

bool FinishConversion::resume(BitLockerManager& engine) {
  bytes first(512);
  engine.ReadRawData(first.data(), first.size(), 0);
  fve_boot_sector bs;
  std::memcpy(&bs, first.data(), sizeof bs);
  finish_marker_t marker;
  std::memcpy(&marker, first.data() + kMarkerOffset, sizeof marker);
  if (std::memcmp(bs.fs_name, metadata::kFveSignature, 8) != 0 || bs.end_marker != metadata::kEndMarker ||
      std::memcmp(marker.signature, kMarker, 8) != 0 ||
      utils::crc32(reinterpret_cast<const uint8_t*>(&marker), kMarkerCovered) != marker.crc32) {
    return false;
  }
  const uint64_t sector = marker.sector_size, volume = engine.PhysicalVolumeSize();
  // Two sectors at least, so that the last sector is not sector 0 itself.
  if ((sector != 512 && sector != 4096) || volume < 2 * sector) return false;
  auto onVolume = [volume](uint64_t offset, uint64_t size) {
    return offset != 0 && offset <= volume && size <= volume - offset;
  };
  if (marker.vblock_size < sector || marker.vblock_size > kMaxVblockSize || marker.vblock_size % sector != 0 ||
      !onVolume(marker.vblock_offset, marker.vblock_size)) {
    return false;
  }
  bytes boot(sector);
  engine.ReadRawData(boot.data(), sector, lastSectorOffset(engine, sector));
  // The last check before anything is written: without the right boot sector in memory, the wipes
  // below could not be followed by a usable sector 0.
  if (utils::crc32(boot.data(), sector) != marker.boot_crc32) return false;
  // An offset that does not fit the volume is passed over here, whereas a bad marker field ends
  // the call.
  for (uint64_t offset : bs.information_offset) {
    if (onVolume(offset, information_block_size())) wipe(engine, offset, information_block_size());
  }
  for (uint64_t offset : bs.eow_information_offset) {
    if (onVolume(offset, sector)) wipe(engine, offset, sector);
  }
  wipe(engine, marker.vblock_offset, marker.vblock_size);
  // Sector 0 keeps its marker until the wipes have landed, so after a power cut a later call can
  // find it and start again.
  engine.FlushVolume();
  engine.WriteRawData(boot.data(), sector, 0);
  engine.FlushVolume();
  return true;
}

}  // namespace bitlocker
