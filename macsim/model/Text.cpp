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

bool icontains(std::string_view haystack, std::string_view needle) {
  return lower(haystack).find(lower(needle)) != std::string::npos;
}

std::vector<std::string> splitWords(std::string_view s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!cur.empty()) out.push_back(std::move(cur));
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
  while (v >= 1000.0 && u < 5) {
    v /= 1000.0;
    ++u;
  }
  char text[32];
  if (u == 0) std::snprintf(text, sizeof text, "%llu Bytes", static_cast<unsigned long long>(bytes));
  else std::snprintf(text, sizeof text, "%.1f %s", v, units[u]);
  return text;
}

SizeWord parseSize(std::string_view word) {
  SizeWord out;
  if (word.empty() || word.size() > 40) return out;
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
  char* end = nullptr;
  double v = std::strtod(number.c_str(), &end);
  if (number.empty() || end != number.c_str() + number.size() || !std::isfinite(v) || v < 0) return out;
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
  if (out.value > 9.0e18) return out;
  out.ok = true;
  return out;
}

}  // namespace macsim::Text
