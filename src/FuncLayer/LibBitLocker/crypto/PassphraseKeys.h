// Passwords and recovery passwords: the checks that decide whether a typed
// text is used, and the keys derived from them (each one key stretch, see
// KeyStretch.h). Free functions without state; thread-safe.
//
// Passwords are taken as UTF-8 and hashed in their UTF-16LE form, so a
// password typed in any language derives the key Windows derives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace utils {
// The text when it is valid UTF-8 of 8 to 48 characters; otherwise empty.
std::string passphrase_valid(const char* text);
// The text when it is 55 bytes long and has the recovery password's form;
// otherwise empty.
std::string recovery_passphrase_valid(const char* text);
}  // namespace utils

namespace bitlocker {

// Eight groups of six digits joined by "-"; each group a multiple of 11 below
// 720,896 whose sixth digit is the alternating sum of the first five mod 11.
bool check_recovery_passphrase(std::string_view text);

// key = stretch(SHA-256(UTF-16LE of the password), salt). An empty password
// leaves `key` untouched.
void ccmkey_from_user_pwd(const std::string& password, const uint8_t salt[16], uint8_t key[32]);

// short key = the eight groups divided by 11, key = stretch(short key, salt).
// An empty text leaves both untouched.
void ccmkey_from_rp(const std::string& recovery, const uint8_t salt[16], uint8_t key[32],
                    uint8_t short_key[16]);

// The 55-character text of a 16-byte short key.
std::string recovery_passphrase_from_short(const uint8_t short_key[16]);

}  // namespace bitlocker
