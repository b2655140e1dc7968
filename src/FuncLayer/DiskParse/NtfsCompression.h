// NtfsCompression: the compressed units of an NTFS attribute.
//
// A unit of a compressed attribute whose clusters are partly holes holds its
// bytes in the clusters it has, as chunks: each a 2-byte header (bits 0-11:
// the bytes that follow, less one; bit 15: compressed) and then either 4096
// bytes as they are, or groups of a tag byte and eight tokens, each a byte
// as it is or a 2-byte back reference into the chunk's own output. A chunk
// that expands to less than 4096 bytes is followed by zeros; a header of 0,
// or the end of the stored bytes, ends the unit, whose rest reads as zeros.
//
// Every token is bounded: a reference before the chunk's start, a chunk
// past the stored bytes or one that expands past 4096 bytes or past the unit
// makes Expand fail. Stateless; callable from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

class NtfsCompression {
 public:
  static constexpr size_t kChunkBytes = 4096;

  // Expands the stored bytes `in` of one unit into all of `out`.
  static bool Expand(const uint8_t* in, size_t inLength, uint8_t* out, size_t outLength);

 private:
  // One compressed chunk's tokens into `out` (at most kChunkBytes).
  static bool expandChunk(const uint8_t* in, size_t inLength, uint8_t* out, size_t outRoom, size_t& written);
};
