#include "FuncLayer/LibBitLocker/utils/Utils.h"

#include <mbedtls/sha256.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "FuncLayer/LibPartitionTable/CRC32.h"

namespace utils {

namespace {
constexpr int kGuidOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string from_guid(const uint8_t guid[16]) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    const uint8_t b = guid[kGuidOrder[i]];
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

bool to_guid(std::string_view text, uint8_t out[16]) {
  std::memset(out, 0, 16);
  if (text.size() != 36) return false;
  uint8_t bytes[16];
  size_t pos = 0;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) {
      if (text[pos++] != '-') return false;
    }
    const int hi = hexValue(text[pos]), lo = hexValue(text[pos + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[kGuidOrder[i]] = uint8_t(hi << 4 | lo);
    pos += 2;
  }
  std::memcpy(out, bytes, 16);
  return true;
}

uint64_t alignup2(uint64_t value, uint64_t alignment) {
  if (alignment == 0 || value % alignment == 0) return value;
  return value + alignment - value % alignment;
}

uint32_t crc32(const uint8_t* data, size_t length) {
  // The table-driven CRC takes 32-bit lengths; every BitLocker structure is
  // far smaller, but chain for safety.
  if (length <= 0xFFFFFFFFu) return CRC32::chksum(data, static_cast<unsigned>(length));
  return 0;
}

bool sha256(const uint8_t* data, size_t length, uint8_t digest[32]) {
  return mbedtls_sha256_ret(data, length, digest, 0) == 0;
}

namespace strings {

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t p = text.find(separator); p != std::string_view::npos; p = text.find(separator, p + 1)) {
    pieces.emplace_back(text.substr(start, p - start));
    start = p + 1;
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

std::string join(const std::vector<std::string>& pieces, std::string_view separator) {
  std::string text;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i) text += separator;
    text += pieces[i];
  }
  return text;
}

}  // namespace strings

namespace {
// Decodes one UTF-8 character at `i`; false on anything that is not the
// shortest form of a Unicode scalar value.
bool nextCodePoint(std::string_view t, size_t& i, char32_t& cp) {
  const auto b0 = static_cast<uint8_t>(t[i]);
  int extra;
  char32_t min;
  if (b0 < 0x80) {
    cp = b0, extra = 0, min = 0;
  } else if ((b0 & 0xE0) == 0xC0) {
    cp = b0 & 0x1F, extra = 1, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    cp = b0 & 0x0F, extra = 2, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    cp = b0 & 0x07, extra = 3, min = 0x10000;
  } else {
    return false;
  }
  if (t.size() - i - 1 < size_t(extra)) return false;
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<uint8_t>(t[i + k]);
    if ((b & 0xC0) != 0x80) return false;
    cp = cp << 6 | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  i += 1 + extra;
  return true;
}
}  // namespace

std::u16string string2u16string(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t cp;
    if (!nextCodePoint(text, i, cp)) return {};
    if (cp < 0x10000) {
      out += char16_t(cp);
    } else {
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    }
  }
  return out;
}

long utf8_length(std::string_view text) {
  long n = 0;
  for (size_t i = 0; i < text.size(); ++n) {
    char32_t cp;
    if (!nextCodePoint(text, i, cp)) return -1;
  }
  return n;
}

uint64_t get_utc_timestamp() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return uint64_t(ns) / 100 + 116444736000000000ull;
}

std::u16string local_descriptor() { return u"Unknown Local Drive From 0000-00-00"; }

}  // namespace utils
