// The SHA-256 key stretch that turns a password or recovery password into the
// key of its VMK entry: 1,048,576 hashes of an 88-byte record.
//
// It is the cost of every password unlock, so it runs on the CPU's SHA
// instructions when it has them (checked against the portable path once per
// process) and on Mbed TLS's block function otherwise. Thread-safe; it takes
// a noticeable fraction of a second, so callers keep it off the interface
// thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bitlocker {

inline constexpr uint64_t kStretchIterations = 0x100000;

// key = stretch of SHA-256(input) with `salt`.
void stretch_key(const uint8_t* input, size_t length, const uint8_t salt[16], uint8_t key[32]);

namespace detail {
// The stretch from a given initial hash with `iterations` rounds; `portable`
// forces the path without SHA instructions. For tests.
void stretch_rounds(const uint8_t initial[32], const uint8_t salt[16], uint64_t iterations,
                    bool portable, uint8_t key[32]);
bool has_sha_instructions();
}  // namespace detail

}  // namespace bitlocker
