// builder_dbr: the BitLocker boot sector written over a file system's boot
// sector when a volume is converted.
#pragma once

#include <cstdint>

#include "FuncLayer/LibBitLocker/parser/parser_eow_information.h"

namespace bitlocker::builder {

class builder_dbr : public parser::parser_metadata {
 public:
  // Writes the 512-byte BitLocker boot sector made from `fs_sector` (the
  // file system's 512-byte boot sector) into `out` (at least 512 bytes).
  bool build_dbr_from_fsdbr(const uint8_t* fs_sector, uint8_t* out) const;
};

}  // namespace bitlocker::builder
