// parser_dbr: the root of the metadata object — the BitLocker boot sector
// (signature, volume GUID, the offsets of the three metadata-block copies and
// of the two EOW information copies), the volume geometry and the positions
// of every BitLocker structure on the volume.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "FuncLayer/LibBitLocker/metadata/Types.h"

namespace bitlocker::parser {

class parser_dbr {
 public:
  virtual ~parser_dbr() = default;

  // Bytes per sector of the volume's geometry.
  virtual uint64_t sector_size() const { return volume_ctrl_.bytes_per_sector; }
  virtual std::array<uint64_t, 3> information_offset() const;
  virtual std::array<uint64_t, 2> eow_information_offset() const;

  // Reads sector 0 (at least 512 bytes). False when it is not a BitLocker
  // boot sector ("-FVE-FS-" and 0xAA55), or when its volume GUID is not the
  // one its second EOW offset calls for (the offsets are stored by then).
  bool parse_dbr(const uint8_t* sector, size_t length);

  bitlocker::volume_ctrl_t& volume_ctrl() { return volume_ctrl_; }
  const bitlocker::volume_ctrl_t& volume_ctrl() const { return volume_ctrl_; }
  init_fve_ctrl& metadata_ctrl() { return metadata_ctrl_; }
  const init_fve_ctrl& metadata_ctrl() const { return metadata_ctrl_; }

 protected:
  bitlocker::volume_ctrl_t volume_ctrl_;
  init_fve_ctrl metadata_ctrl_;
};

}  // namespace bitlocker::parser
