// Text: small string helpers shared by the tools.
#pragma once

#include <string>
#include <cstdint>
#include <string_view>
#include <vector>

namespace macsim::Text {

std::string lower(std::string_view s);
bool iequals(std::string_view a, std::string_view b);
bool icontains(std::string_view haystack, std::string_view needle);
std::vector<std::string> splitWords(std::string_view s);
// Byte counts as the disk tool prints them: "500.1 GB", "209.7 MB" (powers of 1000).
std::string humanSize(uint64_t bytes);
// A size word of the partitioning syntax: "123B", "10G", "2.5M", "512S", "50%".
// Powers of 1000 as the disk tool takes them: decimal digits with at most one
// point, then the unit; no sign, blank, exponent or hex. Empty on a malformed word;
// `percent` is set for "N%" (then the result is N).
struct SizeWord {
  bool ok = false;
  bool percent = false;
  bool rest = false;  // "R" or "0": all the space that is left
  double value = 0;
};
SizeWord parseSize(std::string_view word);
// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool validUtf8(std::string_view s);
// Holds a C0 control character (U+0000..U+001F) or DEL.
bool hasControl(std::string_view s);

}  // namespace macsim::Text
