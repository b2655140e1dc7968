// Key material for new protectors, from the system's random source
// (getrandom). Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bitlocker {

// `count` random bytes into `out` (resized to `count`); false, with `out`
// zero-filled, when the system could not supply them.
bool generate_random_bytes(size_t count, std::vector<uint8_t>& out);

// A new 55-character recovery password; empty when no random bytes came.
std::string generate_recovery_passphrase();

}  // namespace bitlocker
