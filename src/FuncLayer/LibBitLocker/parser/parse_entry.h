// Entries of the metadata block and of key files: the walk over a list of
// entries, the nested entries (properties) of an entry, and the decryption
// of an AES-CCM encrypted key entry.
#pragma once

#include <cstdint>
#include <vector>

#include "FuncLayer/LibBitLocker/metadata/OnDisk.h"
#include "FuncLayer/LibBitLocker/parser/ByteView.h"

namespace bitlocker::parser {

// One entry of a list: its header and its bytes (header included).
struct entry_ref {
  metadata::fve_entry_t header{};
  ByteView bytes;
  ByteView value() const { return bytes.from(sizeof(metadata::fve_entry_t)); }
};

namespace parse_entry {

// Walks `bytes` as a list of entries into `list`. False (the list damaged)
// when an entry is shorter than its header or runs past the end.
bool parse_entries(ByteView bytes, std::vector<entry_ref>& list);

// The nested entries of `entry`, from value byte `start` to the entry's end.
bool parse_subentries(const entry_ref& entry, size_t start, std::vector<entry_ref>& list);

// The first entry of `list` with `value_type`; nullptr when there is none.
const entry_ref* find_value(const std::vector<entry_ref>& list, uint16_t value_type);

// The plaintext of an AES-CCM encrypted key entry under `key`; empty when the
// entry is not one, or the key does not open it.
std::vector<uint8_t> decrypt_ccm_entry(const std::vector<uint8_t>& key, const entry_ref& entry);

// A decrypted VALUE_KEY: its algorithm and key bytes. False when `plain` is
// not a whole key entry.
bool read_key(const std::vector<uint8_t>& plain, uint16_t& algorithm, std::vector<uint8_t>& key);

}  // namespace parse_entry
}  // namespace bitlocker::parser
