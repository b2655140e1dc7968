// The Elephant diffuser of the old AES-CBC methods (0x8000, 0x8001): two
// reversible mixings of a sector's 32-bit little-endian words.
//
// Each copies `size` bytes from `src` to `dst` when the two differ, then
// works on `dst` as size / 4 words. `size` is a sector size.
#pragma once

#include <cstdint>

namespace bitlocker {

void diffuserA_decrypt(const uint8_t* src, uint16_t size, uint32_t* dst);
void diffuserA_encrypt(const uint8_t* src, uint16_t size, uint32_t* dst);
void diffuserB_decrypt(const uint8_t* src, uint16_t size, uint32_t* dst);
void diffuserB_encrypt(const uint8_t* src, uint16_t size, uint32_t* dst);

}  // namespace bitlocker
