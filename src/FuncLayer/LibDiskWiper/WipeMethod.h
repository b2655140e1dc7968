// WipeMethod: the eight ways the wiper overwrites a target, as lists of
// passes. A pass writes one repeating pattern of one to three bytes, or the
// cipher stream of a key drawn for that pass (WipeStream). The fast erase
// writes nothing itself: the device is told to zero the range (CDiskIO
// ZeroRange) and the result is read back like any last pass.
//
// The names are those the interface and bench_wipe use, letter case included.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class WipeMethod {
  tarnwickSecureErase, onePassZeros, onePassRandom, russianGost, britishHMGIS5, uSDoD522022ME, uSDoD522022MECE,
  peterGutmann
};

struct WipePass {
  enum class Kind { Pattern, Random, RandomByte, DeviceZero };
  Kind kind = Kind::Pattern;
  // Pattern: the bytes repeated from the target's first byte (1 to 3 of them).
  std::vector<uint8_t> pattern;

  static WipePass Bytes(std::vector<uint8_t> bytes) { return {Kind::Pattern, std::move(bytes)}; }
  static WipePass Random() { return {Kind::Random, {}}; }
  // One byte value drawn at random for the pass, written everywhere.
  static WipePass AnyByte() { return {Kind::RandomByte, {}}; }
  static WipePass Zeroed() { return {Kind::DeviceZero, {}}; }
};

namespace WipeMethods {

inline constexpr int kCount = 8;

// The passes in the order they are written; the last one is always verified.
std::vector<WipePass> Passes(WipeMethod method);
std::string_view Name(WipeMethod method);
std::optional<WipeMethod> FromName(std::string_view name);
// Position 0..7 in the order above.
std::optional<WipeMethod> FromIndex(int64_t index);

}  // namespace WipeMethods
