// TwkTextMatch: how the storage readers and the device model compare texts of
// the disk tool (file-system and partition-map names). Letter case, where it
// is ignored, is ignored for ASCII letters only. An absent text equals and
// contains nothing.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

class TwkTextMatch {
 public:
  static bool Contains(const std::optional<std::string>& text, std::string_view part) {
    return text && text->find(part) != std::string::npos;
  }
  static bool ContainsNoCase(const std::optional<std::string>& text, std::string_view part) {
    if (!text) return false;
    return std::search(text->begin(), text->end(), part.begin(), part.end(), same) != text->end();
  }
  static bool EqualsNoCase(const std::optional<std::string>& text, std::string_view other) {
    return text && std::equal(text->begin(), text->end(), other.begin(), other.end(), same);
  }

 private:
  static char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
  static bool same(char a, char b) { return lower(a) == lower(b); }
};
