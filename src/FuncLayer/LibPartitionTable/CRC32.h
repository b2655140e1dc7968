// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, initial value and
// final complement 0xFFFFFFFF), as GPT headers and entry arrays use it.
// Thread-safe: the table is built at compile time.
#pragma once

#include <cstdint>

namespace CRC32 {

uint32_t chksum(const unsigned char* data, unsigned int length);

}  // namespace CRC32
