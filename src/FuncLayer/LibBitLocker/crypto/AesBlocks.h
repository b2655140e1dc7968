// Many independent AES blocks under one Mbed TLS key schedule.
//
// Mbed TLS transforms one block per call; sector modes whose blocks are
// independent (XTS, CBC decryption) hand a whole sector here instead, so the
// processor's AES instructions work on several blocks at once. The key
// schedule is Mbed TLS's own (set with mbedtls_aes_setkey_enc/_dec); without
// AES instructions, or when Mbed TLS does not use them, the blocks go one by
// one through mbedtls_aes_crypt_ecb. Thread-safe for a shared context.
#pragma once

#include <mbedtls/aes.h>

#include <cstddef>
#include <cstdint>

namespace bitlocker::aes_blocks {

// `count` 16-byte blocks at `data`, in place; `mode` MBEDTLS_AES_ENCRYPT or
// MBEDTLS_AES_DECRYPT matching how `ctx`'s key was set.
bool crypt_ecb(const mbedtls_aes_context& ctx, int mode, uint8_t* data, size_t count);

// Whether the many-block path is in use (for tests).
bool accelerated();

}  // namespace bitlocker::aes_blocks
