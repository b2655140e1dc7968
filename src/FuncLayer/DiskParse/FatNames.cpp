#include "FuncLayer/DiskParse/FatNames.h"

namespace {

// The upper half of code page 437, the OEM code page of FAT volumes unless
// told otherwise.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0
};

char16_t cp437(uint8_t byte) { return byte < 0x80 ? static_cast<char16_t>(byte) : kCp437High[byte - 0x80]; }

// The capitals of code page 437's own lower-case table past ASCII, as
// Linux's vfat driver applies the case flags; every other byte stays as it
// is (Γ, Θ and Ω among them).
constexpr struct {
  uint8_t upper, lower;
} kCp437Lower[] = {{0x80, 0x87}, {0x8E, 0x84}, {0x8F, 0x86}, {0x90, 0x82}, {0x92, 0x91},
                   {0x99, 0x94}, {0x9A, 0x81}, {0xA5, 0xA4}, {0xE4, 0xE5}, {0xE8, 0xED}};

constexpr uint8_t kLastPiece = 0x40;
constexpr size_t kCaseFlags = 12;  // the short entry's byte of case flags
constexpr size_t kPieceChecksum = 13;

uint8_t cp437Lower(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c + 32);
  for (const auto& pair : kCp437Lower) {
    if (c == pair.upper) return pair.lower;
  }
  return c;
}

}  // namespace

namespace FatNames {

std::u16string DecodeOem(const uint8_t* bytes, size_t length) {
  std::u16string text;
  text.reserve(length);
  for (size_t i = 0; i < length; ++i) text.push_back(cp437(bytes[i]));
  return text;
}

std::u16string ShortNameToLongName(const uint8_t name[11], uint8_t caseFlags) {
  uint8_t base[8];
  uint8_t ext[3];
  for (int i = 0; i < 8; ++i) base[i] = name[i];
  for (int i = 0; i < 3; ++i) ext[i] = name[8 + i];
  // A name that starts with the deleted mark stores it as 0x05.
  if (base[0] == 0x05) base[0] = 0xE5;
  size_t baseLen = 8;
  while (baseLen > 0 && base[baseLen - 1] == ' ') --baseLen;
  size_t extLen = 3;
  while (extLen > 0 && ext[extLen - 1] == ' ') --extLen;
  if (caseFlags & kLowerBase) {
    for (size_t i = 0; i < baseLen; ++i) base[i] = cp437Lower(base[i]);
  }
  if (caseFlags & kLowerExtension) {
    for (size_t i = 0; i < extLen; ++i) ext[i] = cp437Lower(ext[i]);
  }
  std::u16string text = DecodeOem(base, baseLen);
  if (extLen > 0) {
    text.push_back(u'.');
    text += DecodeOem(ext, extLen);
  }
  return text;
}

std::u16string LabelToText(const uint8_t label[11]) {
  size_t length = 11;
  while (length > 0 && (label[length - 1] == ' ' || label[length - 1] == 0)) --length;
  return DecodeOem(label, length);
}

uint8_t ShortNameChecksum(const uint8_t name[11]) {
  uint8_t sum = 0;
  for (int i = 0; i < 11; ++i) sum = static_cast<uint8_t>(((sum & 1) ? 0x80 : 0) + (sum >> 1) + name[i]);
  return sum;
}

// A piece's units stand at bytes 1-10, 14-25 and 28-31.
std::u16string PieceText(const uint8_t* slot) {
  static constexpr struct {
    size_t offset, units;
  } kSpans[] = {{1, 5}, {14, 6}, {28, 2}};
  std::u16string text;
  for (const auto& span : kSpans) {
    for (size_t i = 0; i < span.units; ++i) {
      const uint8_t* unit = slot + span.offset + 2 * i;
      text.push_back(static_cast<char16_t>(unit[0] | unit[1] << 8));
    }
  }
  return text;
}

std::u16string EntryName(const uint8_t* pieces, size_t count, const uint8_t* entry) {
  const uint8_t sum = ShortNameChecksum(entry);
  bool whole = count > 0 && pieces[0] == (kLastPiece | count);
  std::u16string name;
  for (size_t i = count; whole && i-- > 0;) {
    const uint8_t* piece = pieces + 32 * i;
    whole = (piece[0] & 0x1F) == count - i && piece[kPieceChecksum] == sum;
    name += PieceText(piece);
  }
  if (const size_t end = name.find(u'\0'); end != std::u16string::npos) name.resize(end);
  if (whole && !name.empty()) return name;
  return ShortNameToLongName(entry, entry[kCaseFlags]);
}

}  // namespace FatNames
