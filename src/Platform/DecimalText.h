// DecimalText: a number written as plain decimal digits, read strictly: no
// sign, no blanks, nothing after the digits, no overflow. For texts that
// come from outside (records, requests) where strtoull would be too lenient.
#pragma once

#include <cstdint>
#include <string_view>

namespace vc {

inline bool decimalValue(std::string_view text, uint64_t& value) {
  if (text.empty() || text.size() > 20) return false;
  value = 0;
  for (char c : text) {
    const auto digit = static_cast<uint64_t>(c - '0');
    if (c < '0' || c > '9' || value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

}  // namespace vc
