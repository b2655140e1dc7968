/*
 * Turns typed secrets into 32-byte keys, and 16-byte short keys into recovery text. The utils
 * functions gate the input by returning either the text itself or an empty string, and both
 * derivations return at once on an empty string, so a rejected text leaves the caller's buffers as
 * they were. Otherwise each derivation ends in stretch_key with the caller's salt.
 */
#include "FuncLayer/LibBitLocker/crypto/PassphraseKeys.h"

#include <cstdio>
#include <cstring>

#include "FuncLayer/LibBitLocker/crypto/KeyStretch.h"
#include "FuncLayer/LibBitLocker/utils/Utils.h"

namespace utils {

std::string passphrase_valid(const char* text) {
  if (!text) return {};
  const long characters = utf8_length(text);
  if (characters < 8 || characters > 48) return {};
  return text;
}

std::string recovery_passphrase_valid(const char* text) {
  if (!text || std::strlen(text) != 55 || !bitlocker::check_recovery_passphrase(text)) return {};
  return text;
}

}  // namespace utils

namespace bitlocker {

namespace {
// Groups below this limit divide by 11 to at most 65535, so each quotient fits the two bytes it
// gets in the short key.
constexpr unsigned kGroupLimit = 65536 * 11;

// The value of a group of exactly six digits; -1 for anything else.
long groupValue(const std::string& group) {
  if (group.size() != 6) return -1;
  long value = 0;
  for (char c : group) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}
}  // namespace

bool check_recovery_passphrase(std::string_view text) {
  const auto groups = utils::strings::split(text, '-');
  if (groups.size() != 8) return false;
  for (const auto& g : groups) {
    const long value = groupValue(g);
    if (value < 0 || value % 11 != 0 || value >= long(kGroupLimit)) return false;
    // The five character codes with alternating signs leave one extra 48, which is subtracted. The
    // remainder can be negative, hence the loop below. For "000011" d is 1, which matches the last
    // digit; a d of 10 matches no digit.
    int d = (g[0] - g[1] + g[2] - g[3] + g[4] - 48) % 11;
    while (d < 0) d += 11;
    if (g[5] != 48 + d) return false;
  }
  return true;
}

void ccmkey_from_user_pwd(const std::string& password, const uint8_t salt[16], uint8_t key[32]) {
  if (password.empty()) return;
  const std::u16string units = utils::string2u16string(password);
  std::string bytes;
  for (char16_t u : units) {
    bytes += char(u & 0xFF);
    bytes += char(u >> 8);
  }
  uint8_t hash[32];
  utils::sha256(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), hash);
  stretch_key(hash, sizeof hash, salt, key);
}

void ccmkey_from_rp(const std::string& recovery, const uint8_t salt[16], uint8_t key[32],
                    uint8_t short_key[16]) {
  if (recovery.empty()) return;
  unsigned groups[8] = {};
  std::sscanf(recovery.c_str(), "%6u-%6u-%6u-%6u-%6u-%6u-%6u-%6u", &groups[0], &groups[1], &groups[2],
              &groups[3], &groups[4], &groups[5], &groups[6], &groups[7]);
  for (int i = 0; i < 8; ++i) {
    // The low byte goes first: group "000011" gives 1, stored as 01 00.
    const uint16_t v = uint16_t(groups[i] / 11);
    short_key[2 * i] = uint8_t(v);
    short_key[2 * i + 1] = uint8_t(v >> 8);
  }
  stretch_key(short_key, 16, salt, key);
}

std::string recovery_passphrase_from_short(const uint8_t short_key[16]) {
  char text[128];
  unsigned g[8];
  // Bytes FF FF give 65535 * 11 = 720885, which still fits six digits.
  for (int i = 0; i < 8; ++i) g[i] = unsigned(short_key[2 * i] | short_key[2 * i + 1] << 8) * 11;
  std::snprintf(text, sizeof text, "%06u-%06u-%06u-%06u-%06u-%06u-%06u-%06u", g[0], g[1], g[2], g[3], g[4],
                g[5], g[6], g[7]);
  return text;
}

}  // namespace bitlocker
