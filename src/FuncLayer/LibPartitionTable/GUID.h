// GUID text helpers of the GPT code.
//
// The 16-byte form stores the first three groups of the text in reversed byte
// order and the last two as written ("EBD0A0A2-B9E5-4433-87C0-68B6B72699C7"
// -> A2 A0 D0 EB E5 B9 33 44 87 C0 68 B6 B7 26 99 C7). Thread-safe.
#pragma once

#include <cstdint>
#include <string>

namespace QMX {

class GUID {
 public:
  // Text with or without dashes, blanks and braces ignored; a text starting
  // with "R" or "r" gives a random GUID; a short text leaves the rest 0.
  static void ConvertTo16Bytes(const std::string& text, char* bytes);
  static std::string DeleteSpaces(std::string text);
  // The (up to) two hex digits at `position`; 0 at or beyond the end.
  static uint8_t StrToHex(const std::string& text, unsigned int position);
  // A random (version 4) GUID from the system's random source.
  static void Randomize(char* bytes);
  // Upper-case text with dashes.
  static std::string ToString(const uint8_t* bytes);
};

}  // namespace QMX
