// Names and contents of the sweep's files: names in ASCII, accented Latin,
// Cyrillic and CJK of any length a file system takes, and bytes made from a
// number, so that what a file should hold is known without keeping it.
#pragma once

#include <cstdint>
#include <string>

#include "helpers/SweepRandom.h"

namespace vcsweep {

// `units` UTF-16 units, of one script or several, never beginning or ending
// in a blank or a dot, and no character NTFS or exFAT refuses on Windows.
std::u16string drawName(SweepRandom& random, size_t units);
// UTF-8 of text in the basic plane (no surrogates).
std::string utf8(const std::u16string& text);
// The name as a case-blind file system compares it: only ASCII letters come
// in two cases in the alphabets above.
std::u16string folded(const std::u16string& name);

// A file's or stream's length and its FNV-1a hash.
struct Digest {
  uint64_t size = 0;
  uint64_t hash = 0xCBF29CE484222325ull;
  void add(const char* bytes, size_t length);
  void addZeros(uint64_t length);
  bool operator==(const Digest&) const = default;
};
Digest digestOf(const std::string& bytes);

// `size` bytes made from `id`: random, text that compresses well, zeros, or
// blocks of random bytes and zeros in turn, as `id` decides.
std::string contentBytes(uint64_t id, uint64_t size);

}  // namespace vcsweep
