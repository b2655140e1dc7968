// DataBuffer: a growable byte array that owns its bytes. An empty buffer is
// what a failed block load answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class DataBuffer : public std::vector<uint8_t> {
 public:
  DataBuffer() = default;
  explicit DataBuffer(std::size_t n, uint8_t fill = 0) : std::vector<uint8_t>(n, fill) {}
  DataBuffer(const uint8_t* first, const uint8_t* last) : std::vector<uint8_t>(first, last) {}

  DataBuffer& operator+=(const DataBuffer& other) {
    insert(end(), other.begin(), other.end());
    return *this;
  }
};
