// Small helpers of the BitLocker engine: GUID text, alignment, CRC-32,
// SHA-256, text splitting and the UTF-16 form of passwords, time stamps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace utils {

// "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X" over
// bytes 3, 2, 1, 0, 5, 4, 7, 6, 8 .. 15.
std::string from_guid(const uint8_t guid[16]);
// The inverse; false (and `out` zeroed) when `text` is not such a GUID text.
bool to_guid(std::string_view text, uint8_t out[16]);

// `value` itself when it is a multiple of `alignment`, else the next multiple.
// An alignment of 0 returns `value`.
uint64_t alignup2(uint64_t value, uint64_t alignment);

// CRC-32 of IEEE 802.3.
uint32_t crc32(const uint8_t* data, size_t length);
inline uint32_t crc32(const std::vector<uint8_t>& bytes) { return crc32(bytes.data(), bytes.size()); }

// SHA-256 of the bytes into `digest`.
bool sha256(const uint8_t* data, size_t length, uint8_t digest[32]);

namespace strings {
// Pieces between occurrences of `separator`; a text without it is one piece.
std::vector<std::string> split(std::string_view text, char separator);
std::string join(const std::vector<std::string>& pieces, std::string_view separator);
}  // namespace strings

// The UTF-16 code units of UTF-8 `text`; empty when `text` is not valid
// UTF-8 (overlong forms, surrogates and values past U+10FFFF included).
std::u16string string2u16string(std::string_view text);
// Number of characters of UTF-8 `text`; -1 when it is not valid UTF-8.
long utf8_length(std::string_view text);

// Now as a FILETIME: 100-ns units since 1601-01-01 UTC.
uint64_t get_utc_timestamp();
// The drive label written into new metadata.
std::u16string local_descriptor();

}  // namespace utils
