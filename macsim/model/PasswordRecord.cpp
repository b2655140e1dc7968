/*
 * A passphrase is hashed under a fresh salt, and checked later by hashing the candidate with the
 * stored record as the setting, since the record's text carries its own salt and cost.
 */
#include "model/PasswordRecord.h"

#include <crypt.h>

#include <cstring>
#include <memory>

namespace macsim::PasswordRecord {

std::string make(const std::string& passphrase) {
  if (passphrase.find('\0') != std::string::npos) return {};
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  // A null random source makes the library draw the salt itself; cost 0 selects its default.
  if (!::crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof salt)) return {};
  auto data = std::make_unique<crypt_data>();
  const char* hash = ::crypt_r(passphrase.c_str(), salt, data.get());
  // crypt_r can report failure as a string starting with "*", which must not be stored as a
  // record.
  if (!hash || hash[0] == '*') return {};
  return hash;
}

bool matches(const std::string& record, const std::string& passphrase) {
  if (record.empty() || passphrase.find('\0') != std::string::npos) return false;
  auto data = std::make_unique<crypt_data>();
  const char* hash = ::crypt_r(passphrase.c_str(), record.c_str(), data.get());
  return hash && hash[0] != '*' && std::strlen(hash) == record.size() &&
         std::memcmp(hash, record.data(), record.size()) == 0;
}

}  // namespace macsim::PasswordRecord
