#include "FuncLayer/LibBitLocker/parser/parser_dbr.h"

#include <cstring>

#include "FuncLayer/LibBitLocker/metadata/OnDisk.h"

namespace bitlocker::parser {

using namespace metadata;

std::array<uint64_t, 3> parser_dbr::information_offset() const {
  const auto& info = metadata_ctrl_.information;
  return {info[0].offset, info[1].offset, info[2].offset};
}

std::array<uint64_t, 2> parser_dbr::eow_information_offset() const {
  const auto& eow = metadata_ctrl_.eow.information;
  return {eow[0].offset, eow[1].offset};
}

bool parser_dbr::parse_dbr(const uint8_t* sector, size_t length) {
  fve_boot_sector bs;
  if (!sector || length < sizeof bs) return false;
  std::memcpy(&bs, sector, sizeof bs);
  if (std::memcmp(bs.fs_name, kFveSignature, 8) != 0 || bs.end_marker != kEndMarker) return false;
  for (int i = 0; i < 3; ++i) metadata_ctrl_.information[i].offset = bs.information_offset[i];
  for (int i = 0; i < 2; ++i) metadata_ctrl_.eow.information[i].offset = bs.eow_information_offset[i];
  const uint8_t* expected = bs.eow_information_offset[1] ? FVE_EOW_IDENTIFIER : FVE_IDENTIFIER;
  return std::memcmp(bs.volume_guid, expected, 16) == 0;
}

}  // namespace bitlocker::parser
