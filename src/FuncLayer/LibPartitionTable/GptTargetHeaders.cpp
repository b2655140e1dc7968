/*
 * Derives the primary and backup GPT headers for a target disk from a source header, keeping the
 * first usable block and the disk GUID. Make moves the backup half to the target's end and refuses
 * a target that cannot hold it, then seals both headers. The array's CRC is carried over, so the
 * entry array must be written unchanged.
 */
#include "FuncLayer/LibPartitionTable/GptTargetHeaders.h"

#include <algorithm>

#include "FuncLayer/LibPartitionTable/CRC32.h"

namespace {

constexpr uint64_t kPrimaryHeaderBlock = 1;
constexpr uint64_t kPrimaryArrayBlock = 2;

}  // namespace

void GptTargetHeaders::Seal(QMX::GPTHeader& header) {
  const uint32_t size = std::clamp<uint32_t>(header.headerSize, QMX::kGptHeaderMinSize, sizeof(QMX::GPTHeader));
  header.headerCrc = 0;
  header.headerCrc = CRC32::chksum(reinterpret_cast<const unsigned char*>(&header), size);
}

std::optional<GptTargetHeaders> GptTargetHeaders::Make(const QMX::GPTHeader& source, uint64_t targetBlocks,
                                                       uint32_t blockSize, uint64_t lastUsedBlock) {
  if (blockSize == 0 || source.entrySize == 0) return std::nullopt;
  GptTargetHeaders h;
  h.arrayBytes = uint64_t{source.numEntries} * source.entrySize;
  h.arrayBlocks = (h.arrayBytes + blockSize - 1) / blockSize;
  if (h.arrayBlocks == 0 || targetBlocks < 2 * h.arrayBlocks + 3) return std::nullopt;
  h.primary = source;
  // A source header taken from the backup place names the array near its own disk's end, so the
  // primary array goes to block 2 instead.
  if (h.primary.myLBA != kPrimaryHeaderBlock) h.primary.entriesLBA = kPrimaryArrayBlock;
  h.primary.myLBA = kPrimaryHeaderBlock;
  h.primary.alternateLBA = targetBlocks - 1;
  // For 1000 target blocks and a 32-block array, the backup array starts at 967, the usable area
  // ends at 966 and the backup header is block 999.
  const uint64_t backupArray = targetBlocks - 1 - h.arrayBlocks;
  h.primary.lastUsableLBA = backupArray - 1;
  if (h.primary.entriesLBA < kPrimaryArrayBlock || h.primary.entriesLBA + h.arrayBlocks > h.primary.firstUsableLBA)
    return std::nullopt;
  if (h.primary.firstUsableLBA > h.primary.lastUsableLBA || lastUsedBlock > h.primary.lastUsableLBA)
    return std::nullopt;
  h.backup = h.primary;
  h.backup.myLBA = targetBlocks - 1;
  h.backup.alternateLBA = kPrimaryHeaderBlock;
  h.backup.entriesLBA = backupArray;
  // Sealing comes last, since the header CRC covers the fields set above.
  Seal(h.primary);
  Seal(h.backup);
  return h;
}
