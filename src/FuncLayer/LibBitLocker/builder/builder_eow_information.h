// builder_eow_information: the EOW structures of the current state — the
// information block, a region's conversion log and its bitmap area — so a
// paused conversion can be written back. Each returns true and replaces
// `out`, unless the region index is out of range.
#pragma once

#include <cstdint>
#include <vector>

#include "FuncLayer/LibBitLocker/builder/builder_information.h"

namespace bitlocker::builder {

class builder_eow_information : public builder_information {
 public:
  bool build_eow_information(bytes& out) const;
  bool build_convlog(uint64_t encrypted_volume_size, uint64_t region_index, bytes& out) const;
  // Record 0 of region k's conversion log (max_record_size() bytes, written
  // at the log's offset + sector size), carrying `journal` of one of the
  // region's blocks when it is active, zeros otherwise.
  bool build_convlog_record(uint64_t region_index, const conversion_journal& journal, bytes& out) const;
  bool build_eow_bitmap(uint64_t region_index, bytes& out) const;
  // The two bitmap records of region k alone, each of `record_size` bytes.
  bool build_eow_bitmap_records(uint64_t region_index, uint64_t record_size, bytes& out) const;
};

}  // namespace bitlocker::builder
