// PasswordRecord: what an encrypted APFS volume keeps of its passphrase: a
// salted one-way hash (crypt(3), yescrypt), never the passphrase itself.
#pragma once

#include <string>

namespace macsim::PasswordRecord {

// Empty when no hash could be made.
std::string make(const std::string& passphrase);
bool matches(const std::string& record, const std::string& passphrase);

}  // namespace macsim::PasswordRecord
