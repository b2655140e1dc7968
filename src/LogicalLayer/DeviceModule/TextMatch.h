// TextMatch: the substring tests the device model uses on file-system and
// partition-map names. An absent text contains nothing.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

class TextMatch {
 public:
  // Case-sensitive containment.
  static bool Contains(const std::optional<std::string>& text, std::string_view part) {
    return text && text->find(part) != std::string::npos;
  }

  // Containment with ASCII letters compared without regard to case.
  static bool ContainsNoCase(const std::optional<std::string>& text, std::string_view part) {
    if (!text) return false;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    auto equal = [&](char a, char b) { return lower(a) == lower(b); };
    return std::search(text->begin(), text->end(), part.begin(), part.end(), equal) != text->end();
  }
};
