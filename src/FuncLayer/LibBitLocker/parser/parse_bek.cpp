#include "FuncLayer/LibBitLocker/parser/parse_bek.h"

#include <cstring>

#include "FuncLayer/LibBitLocker/metadata/OnDisk.h"
#include "FuncLayer/LibBitLocker/parser/parse_entry.h"

namespace bitlocker::parser::parse_bek {

using namespace metadata;

bool parse_entries(const std::vector<uint8_t>& file, std::array<uint8_t, 16>& guid, std::array<uint8_t, 32>& key) {
  constexpr size_t kEntryAt = 48;
  const ByteView bytes(file);
  entry_ref entry;
  fve_value_external_key_header_t value;
  if (!bytes.read(kEntryAt, entry.header) || entry.header.size < sizeof(fve_entry_t) ||
      !bytes.has(kEntryAt, entry.header.size)) {
    return false;
  }
  entry.bytes = bytes.sub(kEntryAt, entry.header.size);
  std::vector<entry_ref> nested;
  if (!entry.value().read(0, value) || !parse_entry::parse_subentries(entry, sizeof value, nested) || nested.empty()) {
    return false;
  }
  const entry_ref& last = nested.back();
  uint16_t algorithm;
  std::vector<uint8_t> keyBytes;
  if (last.header.size != 44 || !parse_entry::read_key(last.bytes.bytes(), algorithm, keyBytes) ||
      algorithm != EXTERN_KEY || keyBytes.size() != 32) {
    return false;
  }
  std::memcpy(guid.data(), value.guid, 16);
  std::memcpy(key.data(), keyBytes.data(), 32);
  return true;
}

}  // namespace bitlocker::parser::parse_bek
