// Encoders of the values (and whole entries) of a new metadata block. Each
// returns true and replaces `out` unless noted; an entry longer than its
// 16-bit size field can hold is refused.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace bitlocker::builder::builder_entry_value {

using bytes = std::vector<uint8_t>;

// An entry: header (size, type, value type, version 1) and value.
bool entry(uint16_t entry_type, uint16_t value_type, const bytes& value, bytes& out);

bool value_key(uint16_t algorithm, const bytes& key, bytes& out);
// FILETIME and counter (the nonce), the 16-byte tag, the ciphertext.
bool value_aes_ccm_encrypted_key(uint64_t filetime, uint32_t counter, const bytes& key, const bytes& plaintext,
                                 bytes& out);
bool value_stretch_key(uint16_t algorithm, const std::array<uint8_t, 16>& salt, const bytes& nested, bytes& out);
bool value_use_key(uint16_t algorithm, const bytes& nested, bytes& out);
bool value_vmk_t(const uint8_t guid[16], uint64_t filetime, uint16_t protection, const bytes& first,
                 const bytes& second, bytes& out);
bool value_unicode_string(const std::u16string& text, bytes& out);

// The Windows OS version record the virtualized-block value copies from
// (284 bytes: size, major, minor, build, platform, service pack text, ...).
struct os_version_info {
  uint32_t size = 284;
  uint32_t major = 10;
  uint32_t minor = 0;
  uint32_t build = 0;
  uint32_t platform = 0;
  uint16_t sp_major = 0;
  uint16_t sp_minor = 0;
  uint16_t suite_mask = 0;
  uint8_t product_type = 0;
};

bool value_virtualized_block_t(uint64_t offset, uint64_t size, uint64_t extra_offset, uint32_t sector_size,
                               uint32_t alloc_size, bool encrypting, bool paused, const os_version_info& os,
                               bytes& out);
bool value_offset_and_size(uint64_t offset, uint64_t size, bytes& out);

// The entries of `list` one after another; true when their sizes add up to
// the length of `out`.
bool build_entries(const std::vector<bytes>& list, bytes& out);

}  // namespace bitlocker::builder::builder_entry_value
