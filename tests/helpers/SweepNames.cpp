/*
 * Turns numbers into file names and contents, and reduces contents to a length and hash that can
 * be compared. A name follows from the state of the generator passed in, contents from their id
 * and size, so the same draws in the same order repeat the same result. Adding or reordering a
 * draw, or changing an alphabet, changes what a seed yields.
 */
#include "helpers/SweepNames.h"

#include <algorithm>

namespace vcsweep {
namespace {

// No / \ : * ? " < > | nor control characters; no '$', which ntfs-3g keeps
// for the system files of the root.
const std::u16string kAscii = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -_.,;()[]{}&'!#%+=@^~";
// Lower case only, so that no two names differ by the case of these alone.
const std::u16string kLatin = u"abcdefghijklmnopqrstuvwxyz éèêëàâäçôöûüùñœøåæßíìîïóòúý";
const std::u16string kCyrillic = u"абвгдежзийклмнопрстуфхцчшщыэюя ";
const std::u16string kCjk =
    u"夏の旅行写真日記録東京大阪京都山川海空雨雪花風月星春秋冬音楽映画資料報告書会議"
    u"あいうえおかきくけこアイウエオカキクケコ";

// drawName passes 0 to 5; both 4 and 5 reach the mix, so about a third of the names draw on all
// scripts.
const std::u16string& alphabet(uint64_t which) {
  static const std::u16string all = kAscii + kLatin + kCyrillic + kCjk;
  switch (which) {
    case 0: return kAscii;
    case 1: return kLatin;
    case 2: return kCyrillic;
    case 3: return kCjk;
    default: return all;
  }
}

}  // namespace

std::u16string drawName(SweepRandom& random, size_t units) {
  const std::u16string& from = alphabet(random.below(6));
  std::u16string name;
  while (name.size() < std::max<size_t>(units, 1)) name += from[random.below(from.size())];
  for (char16_t* end : {&name.front(), &name.back()})
    if (*end == u' ' || *end == u'.') *end = u'x';
  return name;
}

std::string utf8(const std::u16string& text) {
  std::string out;
  for (char16_t u : text) {
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      // é, U+00E9, becomes C3 A9.
      out += {static_cast<char>(0xC0 | u >> 6), static_cast<char>(0x80 | (u & 0x3F))};
    } else {
      out += {static_cast<char>(0xE0 | u >> 12), static_cast<char>(0x80 | (u >> 6 & 0x3F)),
              static_cast<char>(0x80 | (u & 0x3F))};
    }
  }
  return out;
}

std::u16string folded(const std::u16string& name) {
  std::u16string out = name;
  for (char16_t& u : out)
    if (u >= u'A' && u <= u'Z') u = static_cast<char16_t>(u - u'A' + u'a');
  return out;
}

void Digest::add(const char* bytes, size_t length) {
  // Without the cast a signed char of 0xE9 would be sign-extended and disturb the upper bits of
  // the hash.
  for (size_t i = 0; i < length; ++i) hash = (hash ^ static_cast<uint8_t>(bytes[i])) * 0x100000001B3ull;
  size += length;
}

void Digest::addZeros(uint64_t length) {
  // XOR with a zero byte changes nothing, so multiplying alone gives what add() gives for real
  // zeros, without a buffer.
  for (uint64_t i = 0; i < length; ++i) hash *= 0x100000001B3ull;
  size += length;
}

Digest digestOf(const std::string& bytes) {
  Digest d;
  d.add(bytes.data(), bytes.size());
  return d;
}

std::string contentBytes(uint64_t id, uint64_t size) {
  SweepRandom random(id * 0x2545F4914F6CDD1Dull + 7);
  std::string out(size, '\0');
  const uint64_t kind = random.below(8);
  if (kind == 0) return out;  // zeros
  if (kind <= 2) {
    // Text that compresses well.
    const std::string line = "Line " + std::to_string(id) + " of the quarterly report, figures unchanged. ";
    for (uint64_t i = 0; i < size; ++i) out[i] = line[i % line.size()];
    return out;
  }
  const bool blocks = kind == 3;
  for (uint64_t i = 0; i < size; i += 8) {
    // Drawn before the skip, so word k belongs to offset 8k whether or not zero blocks come before
    // it.
    const uint64_t word = random.next();
    if (blocks && (i / 4096) % 2 == 1) continue;
    // Low byte first on any machine; a size of 10 takes two bytes of the second word.
    for (uint64_t b = 0; b < 8 && i + b < size; ++b) out[i + b] = static_cast<char>(word >> (8 * b));
  }
  return out;
}

}  // namespace vcsweep
