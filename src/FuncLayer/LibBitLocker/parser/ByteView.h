// A bounded view of bytes read from the volume. Every field is read through
// it after a range check, so a damaged length or offset can never reach
// outside the bytes that were read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace bitlocker::parser {

struct ByteView {
  const uint8_t* data = nullptr;
  size_t size = 0;

  ByteView() = default;
  ByteView(const uint8_t* d, size_t n) : data(d), size(n) {}
  explicit ByteView(const std::vector<uint8_t>& v) : data(v.data()), size(v.size()) {}

  bool has(size_t offset, size_t length) const { return offset <= size && length <= size - offset; }
  // The bytes [offset, offset + length); empty when out of range.
  ByteView sub(size_t offset, size_t length) const {
    return has(offset, length) ? ByteView(data + offset, length) : ByteView();
  }
  ByteView from(size_t offset) const { return offset <= size ? ByteView(data + offset, size - offset) : ByteView(); }
  bool empty() const { return size == 0; }

  // Copies a packed record at `offset`; false when it does not fit.
  template <class T>
  bool read(size_t offset, T& out) const {
    if (!has(offset, sizeof(T))) return false;
    std::memcpy(&out, data + offset, sizeof(T));
    return true;
  }
  std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(data, data + size); }
};

}  // namespace bitlocker::parser
