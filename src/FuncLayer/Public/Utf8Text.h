// Utf8Text: bytes a tool printed, taken as text only when they are UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Utf8Text {

bool isValid(std::string_view bytes);
// The bytes unchanged when they are valid UTF-8, else nullopt.
std::optional<std::string> decode(std::string_view bytes);

}  // namespace Utf8Text
