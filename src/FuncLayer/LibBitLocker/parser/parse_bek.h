// Startup-key files (".BEK"): the key identifier and the 32-byte external
// key they carry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bitlocker::parser::parse_bek {

// Key files are a few hundred bytes; a longer file is not one.
inline constexpr size_t kMaxKeyFile = 64 * 1024;

// The identifier GUID (file bytes 56-71) and the key of the last nested
// entry of the entry at file offset 48, which must be an external-key
// VALUE_KEY of 44 bytes. False when the bytes hold no such key.
bool parse_entries(const std::vector<uint8_t>& file, std::array<uint8_t, 16>& guid, std::array<uint8_t, 32>& key);

}  // namespace bitlocker::parser::parse_bek
