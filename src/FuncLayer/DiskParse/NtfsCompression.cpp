#include "FuncLayer/DiskParse/NtfsCompression.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t kCompressed = 0x8000;
constexpr uint16_t kSizeMask = 0x0FFF;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A back reference's split between distance and length depends on how far
// into the chunk it stands: the further, the more bits for the distance.
unsigned lengthBits(size_t position) {
  unsigned bits = 12;
  for (size_t p = position - 1; p >= 0x10 && bits > 4; p >>= 1) --bits;
  return bits;
}

}  // namespace

bool NtfsCompression::expandChunk(const uint8_t* in, size_t inLength, uint8_t* out, size_t outRoom,
                                  size_t& written) {
  size_t at = 0, pos = 0;
  while (at < inLength) {
    const uint8_t tag = in[at++];
    for (int token = 0; token < 8 && at < inLength; ++token) {
      if (!(tag & (1u << token))) {
        if (pos >= outRoom) return false;
        out[pos++] = in[at++];
        continue;
      }
      if (pos == 0 || inLength - at < 2) return false;
      const uint16_t reference = le16(in + at);
      at += 2;
      const unsigned bits = lengthBits(pos);
      const size_t distance = (reference >> bits) + 1u;
      const size_t length = (reference & ((1u << bits) - 1)) + 3u;
      if (distance > pos || length > outRoom - pos) return false;
      // Byte by byte: a reference may overlap what it writes.
      for (size_t i = 0; i < length; ++i, ++pos) out[pos] = out[pos - distance];
    }
  }
  written = pos;
  return true;
}

bool NtfsCompression::Expand(const uint8_t* in, size_t inLength, uint8_t* out, size_t outLength) {
  size_t at = 0, done = 0;
  while (done < outLength && inLength - at >= 2) {
    const uint16_t header = le16(in + at);
    if (header == 0) break;
    const size_t body = (header & kSizeMask) + 1u;
    if (inLength - at - 2 < body) return false;
    const uint8_t* chunk = in + at + 2;
    at += 2 + body;
    const size_t room = std::min(kChunkBytes, outLength - done);
    if (!(header & kCompressed)) {
      if (body != kChunkBytes || room != kChunkBytes) return false;
      std::memcpy(out + done, chunk, kChunkBytes);
      done += kChunkBytes;
      continue;
    }
    size_t written = 0;
    if (!expandChunk(chunk, body, out + done, room, written)) return false;
    std::memset(out + done + written, 0, room - written);
    done += room;
  }
  std::memset(out + done, 0, outLength - done);
  return true;
}
