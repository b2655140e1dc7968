// PasswordRecord: what an encrypted APFS volume keeps of its passphrase: a
// salted one-way hash (crypt(3), yescrypt), never the passphrase itself.
#pragma once

#include <string>

namespace macsim::PasswordRecord {

// Empty when no hash could be made. crypt(3) ends a passphrase at its first
// NUL byte, so a passphrase holding one is refused: it would otherwise be
// unlocked by the part before the NUL.
std::string make(const std::string& passphrase);
bool matches(const std::string& record, const std::string& passphrase);

}  // namespace macsim::PasswordRecord
