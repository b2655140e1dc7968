// AES-256-CCM with a 12-byte nonce and a 16-byte tag: the wrapping of every
// key in the metadata block (which has no associated data). Thread-safe.
#pragma once

#include <cstdint>
#include <vector>

namespace bitlocker {

// Authenticated decryption; false (and `plaintext` empty) when the sizes are
// wrong or the tag does not match.
bool ccm_decrypt_aes(const std::vector<uint8_t>& mac, const std::vector<uint8_t>& nonce,
                     const std::vector<uint8_t>& key, const std::vector<uint8_t>& ciphertext,
                     std::vector<uint8_t>& plaintext, const std::vector<uint8_t>& aad = {});

// Encryption into `ciphertext` (as long as the plaintext) and a 16-byte `tag`.
bool ccm_encrypt_aes(const std::vector<uint8_t>& nonce, const std::vector<uint8_t>& key,
                     const std::vector<uint8_t>& plaintext, std::vector<uint8_t>& ciphertext,
                     std::vector<uint8_t>& tag, const std::vector<uint8_t>& aad = {});

}  // namespace bitlocker
