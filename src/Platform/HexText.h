// HexText: bytes written as one word of hex digits (two a byte, lower
// case), and read back strictly: an even count of hex digits, at most
// `maxBytes` bytes, nothing else. For words of root's records that carry
// text which may hold blanks (a path, a serial).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace vc {

inline std::string hexText(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
  return out;
}

inline std::optional<std::string> hexBytes(const std::string& text, size_t maxBytes) {
  const auto value = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  if (text.size() % 2 != 0 || text.size() > 2 * maxBytes) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = value(text[i]), low = value(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
  }
  return out;
}

}  // namespace vc
