/*
 * Text helpers without shared state: caseless comparison, word splitting, size printing and
 * parsing, and checks on raw bytes. Case is folded one byte at a time, so a multi-byte character
 * is not folded as a whole. Bytes go through unsigned char before the ctype calls, which are
 * undefined for negative values.
 */
#include "model/Text.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace macsim::Text {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool iequals(std::string_view a, std::string_view b) { return a.size() == b.size() && lower(a) == lower(b); }

// An empty needle is found in any text.
bool icontains(std::string_view haystack, std::string_view needle) {
  return lower(haystack).find(lower(needle)) != std::string::npos;
}

std::vector<std::string> splitWords(std::string_view s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!cur.empty()) out.push_back(std::move(cur));
      // A moved-from string has no specified content, so it is cleared before the next word is
      // gathered.
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

std::string humanSize(uint64_t bytes) {
  static const char* units[] = {"Bytes", "KB", "MB", "GB", "TB", "PB"};
  double v = static_cast<double>(bytes);
  int u = 0;
  // Units step by 1000, not 1024, and stop at PB: 1500000 prints as "1.5 MB".
  while (v >= 1000.0 && u < 5) {
    v /= 1000.0;
    ++u;
  }
  char text[32];
  if (u == 0) std::snprintf(text, sizeof text, "%llu Bytes", static_cast<unsigned long long>(bytes));
  else std::snprintf(text, sizeof text, "%.1f %s", v, units[u]);
  return text;
}

namespace {

// "12", "2.5": digits with at most one point between digits.
bool plainDecimal(std::string_view s) {
  size_t digits = 0, points = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(s[i]))) ++digits;
    else if (s[i] == '.' && i > 0 && i + 1 < s.size() && points++ == 0) continue;
    else return false;
  }
  return digits > 0;
}

}  // namespace

// `ok` stays false on each early return, and `percent` may already be set by then, so read `ok`
// first. "2.5G" gives 2500000000, "8S" gives 4096, and "50%" keeps the value 50 with `percent`
// set.
SizeWord parseSize(std::string_view word) {
  SizeWord out;
  if (word.empty() || word.size() > 40) return out;
  // Only a bare "0" means the rest; "0B" parses as a size of zero, which the partition planner
  // refuses as too small.
  if (word == "R" || word == "r" || word == "0") {
    out.ok = out.rest = true;
    return out;
  }
  std::string number(word);
  char unit = 'B';
  if (std::isalpha(static_cast<unsigned char>(number.back())) || number.back() == '%') {
    unit = static_cast<char>(std::toupper(static_cast<unsigned char>(number.back())));
    number.pop_back();
  }
  // strtod alone would take " 10", "0x10", "1e3" and "inf".
  if (!plainDecimal(number)) return out;
  double v = std::strtod(number.c_str(), nullptr);
  if (!std::isfinite(v)) return out;
  double scale = 0;
  switch (unit) {
    case 'B': scale = 1; break;
    case 'S': scale = 512; break;
    case 'K': scale = 1e3; break;
    case 'M': scale = 1e6; break;
    case 'G': scale = 1e9; break;
    case 'T': scale = 1e12; break;
    case 'P': scale = 1e15; break;
    case '%': out.percent = true; scale = 1; break;
    default: return out;
  }
  if (out.percent && v > 100) return out;
  out.value = v * scale;
  // The limit lies below 2^63, so an accepted value can be converted to a 64-bit integer.
  if (out.value > 9.0e18) return out;
  out.ok = true;
  return out;
}

bool validUtf8(std::string_view s) {
  static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // `extra` is the number of continuation bytes the lead byte announces; 4 marks a byte that
    // cannot lead, such as a stray 0x80.
    size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 4;
    if (extra == 4 || s.size() - i <= extra) return false;
    // The mask keeps the lead byte's payload bits: for C3 A9 it is 0x1F, leaving 3, and the loop
    // then makes (3 << 6) | 0x29 = 0xE9.
    uint32_t cp = extra == 0 ? c : c & (0x3Fu >> extra);
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(s[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3Fu);
    }
    // The minimum refuses overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
    // reach. Surrogates and values past the Unicode range are refused too.
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

bool hasControl(std::string_view s) {
  // Tab and newline count as control characters. Bytes from 0x80 up pass, so UTF-8 text is not
  // rejected.
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

}  // namespace macsim::Text
