#include "FuncLayer/Public/Utf8Text.h"

#include <cstdint>

namespace Utf8Text {
namespace {

// Length of the sequence that starts with `lead`, 0 for a byte that cannot start one.
size_t sequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Rejects overlong forms, surrogates and code points past U+10FFFF.
bool secondByteFits(uint8_t lead, uint8_t second) {
  if (lead == 0xE0) return second >= 0xA0;
  if (lead == 0xED) return second <= 0x9F;
  if (lead == 0xF0) return second >= 0x90;
  if (lead == 0xF4) return second <= 0x8F;
  return true;
}

}  // namespace

bool isValid(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    const size_t n = sequenceLength(lead);
    if (n == 0 || i + n > bytes.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      const auto b = static_cast<uint8_t>(bytes[i + k]);
      if ((b & 0xC0) != 0x80 || (k == 1 && !secondByteFits(lead, b))) return false;
    }
    i += n;
  }
  return true;
}

std::optional<std::string> decode(std::string_view bytes) {
  if (!isValid(bytes)) return std::nullopt;
  return std::string(bytes);
}

}  // namespace Utf8Text
