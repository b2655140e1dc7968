/*
 * Translates a wipe method into its ordered list of passes, and converts methods to and from their
 * names and positions. The pass lists are built afresh on each call, so a caller may change its
 * copy. Names, enumerators and positions all share one order.
 */
#include "FuncLayer/LibDiskWiper/WipeMethod.h"

#include <array>

namespace WipeMethods {
namespace {

// Must stay in the order of the WipeMethod enumerators: Name indexes this table by the
// enumerator's value, and FromName turns a position back into one.
constexpr std::array<std::string_view, kCount> kNames = {
    "tarnwickSecureErase", "onePassZeros",  "onePassRandom",   "russianGost",
    "britishHMGIS5",       "uSDoD522022ME", "uSDoD522022MECE", "peterGutmann"};

// A character, its complement, then random data.
void appendDoDE(std::vector<WipePass>& passes) {
  passes.push_back(WipePass::Bytes({0x00}));
  passes.push_back(WipePass::Bytes({0xFF}));
  passes.push_back(WipePass::Random());
}

// Four random passes, the 27 fixed patterns, four random passes again.
std::vector<WipePass> gutmann() {
  // The three-byte entries come as rotations of one another, so each byte position of the target
  // meets all three bytes of a group over its three passes.
  static const std::vector<std::vector<uint8_t>> kPatterns = {
      {0x55}, {0xAA}, {0x92, 0x49, 0x24}, {0x49, 0x24, 0x92}, {0x24, 0x92, 0x49},
      {0x00}, {0x11}, {0x22}, {0x33}, {0x44}, {0x55}, {0x66}, {0x77}, {0x88}, {0x99},
      {0xAA}, {0xBB}, {0xCC}, {0xDD}, {0xEE}, {0xFF},
      {0x92, 0x49, 0x24}, {0x49, 0x24, 0x92}, {0x24, 0x92, 0x49},
      {0x6D, 0xB6, 0xDB}, {0xB6, 0xDB, 0x6D}, {0xDB, 0x6D, 0xB6}};
  // The list comes to 4 + 27 + 4 = 35 passes.
  std::vector<WipePass> passes(4, WipePass::Random());
  for (const auto& p : kPatterns) passes.push_back(WipePass::Bytes(p));
  for (int i = 0; i < 4; ++i) passes.push_back(WipePass::Random());
  return passes;
}

}  // namespace

std::vector<WipePass> Passes(WipeMethod method) {
  std::vector<WipePass> passes;
  switch (method) {
    // Asks the device to zero the range, unlike onePassZeros below, which is a pattern pass of
    // zero bytes.
    case WipeMethod::tarnwickSecureErase: return {WipePass::Zeroed()};
    case WipeMethod::onePassZeros: return {WipePass::Bytes({0x00})};
    case WipeMethod::onePassRandom: return {WipePass::Random()};
    case WipeMethod::russianGost: return {WipePass::Bytes({0x00}), WipePass::Random()};
    case WipeMethod::britishHMGIS5: return {WipePass::Bytes({0x00}), WipePass::Bytes({0xFF}), WipePass::Random()};
    case WipeMethod::uSDoD522022ME: appendDoDE(passes); return passes;
    case WipeMethod::uSDoD522022MECE:
      // Seven passes: three, one random byte value, then the same three again.
      appendDoDE(passes);
      passes.push_back(WipePass::AnyByte());
      appendDoDE(passes);
      return passes;
    case WipeMethod::peterGutmann: return gutmann();
  }
  // Reached only with a value outside the enumeration; the list is then empty.
  return passes;
}

// The value is not range-checked, so it must be a real enumerator; FromIndex is the way in for
// outside numbers.
std::string_view Name(WipeMethod method) { return kNames[static_cast<size_t>(method)]; }

std::optional<WipeMethod> FromName(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<WipeMethod>(i);
  }
  return std::nullopt;
}

std::optional<WipeMethod> FromIndex(int64_t index) {
  // Checked at full 64-bit width before the cast: 7 gives peterGutmann, while -1 and 8 give
  // nothing.
  if (index < 0 || index >= kCount) return std::nullopt;
  return static_cast<WipeMethod>(index);
}

}  // namespace WipeMethods
