// Turning a wholly decrypted BitLocker volume back into its file system, in
// an order that leaves a volume every reader opens after any power cut:
//   1. the file system's boot sectors after the first, taken from the
//      relocated copy (plain by now), go to sectors 1 .. n-1 (the BitLocker
//      view never reads those, it reads the relocated copy);
//   2. the file system's boot sector goes to sector 0: the volume is plain;
//   3. every BitLocker structure is wiped. A stop before this ends leaves
//      some of them in blocks the file system does not use.
// Volumes that an earlier version stopped with a finish marker in their
// BitLocker boot sector (then its structures were wiped before the boot
// sector was written) are completed by resume, without any key.
//
// Every step is flushed before the next. Read and write errors raise the
// volume's exceptions.
#pragma once

#include <cstdint>

#include "FuncLayer/LibBitLocker/BitLockerError.h"

namespace bitlocker {

class BitLockerManager;

namespace metadata {
#pragma pack(push, 1)
struct finish_marker_t {  // 40 bytes at byte 216 of the BitLocker boot sector
  char signature[8];      // "CONVDONE"
  uint64_t vblock_offset;
  uint64_t vblock_size;
  uint32_t sector_size;
  uint32_t boot_crc32;    // of the file system's boot sector, the volume's last sector
  uint32_t reserved;
  uint32_t crc32;         // of the 36 bytes before it
};
#pragma pack(pop)
static_assert(sizeof(finish_marker_t) == 40);
}  // namespace metadata

class FinishConversion {
 public:
  static constexpr uint64_t kMarkerOffset = 216;

  // Step 1 to 3 on a parsed, held engine whose volume is wholly decrypted.
  // NotConvertible (nothing written) when it is not, or when the relocated
  // boot sectors are not plain.
  static BitLockerError toPlain(BitLockerManager& engine);
  // True when sector 0 is a BitLocker boot sector carrying a finish marker
  // whose named boot sector is still in place; the volume is then finished
  // (structures wiped, boot sector written). False, with nothing written,
  // otherwise.
  static bool resume(BitLockerManager& engine);
};

}  // namespace bitlocker
