// Utf8Text: bytes a tool printed, taken as text only when they are UTF-8;
// and UTF-16 units a volume stores, as UTF-8 text to show.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Utf8Text {

bool isValid(std::string_view bytes);
// The bytes unchanged when they are valid UTF-8, else nullopt.
std::optional<std::string> decode(std::string_view bytes);
// The units as UTF-8; a surrogate without its pair becomes U+FFFD.
std::string fromUtf16(std::u16string_view units);

}  // namespace Utf8Text
