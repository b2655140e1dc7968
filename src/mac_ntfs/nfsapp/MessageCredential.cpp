/*
 * Turns a mount message's unlock data into a credential for the BitLocker engine. Typed secrets
 * are copied from the message; for a startup key, keyFileAs() has a child with the user's rights
 * read the file and send its bytes back through a descriptor. A failed read ends as an empty
 * secret.
 */
#include "mac_ntfs/nfsapp/MessageCredential.h"

#include <unistd.h>

#include <cerrno>

#include "FuncLayer/LibBitLocker/parser/parse_bek.h"
#include "Platform/RegularFile.h"
#include "Platform/SecretText.h"

namespace {

bool writeAll(int fd, const std::string& bytes) {
  // A write may take only part of the bytes, so the loop goes on from done; an interrupted call is
  // repeated.
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The key file's bytes as `user` reads them, or "".
std::string keyFileAs(const std::string& path, const vc::UserRights::User& user, bool* unanswered) {
  // Only absolute paths are taken, so the result never depends on the working directory.
  if (path.empty() || path.front() != '/') return {};
  constexpr size_t kLimit = bitlocker::parser::parse_bek::kMaxKeyFile;
  auto read = vc::UserRights::runDropped(user, [&](int out) {
    std::string bytes;
    const bool ok = vc::RegularFile::read(path, kLimit, bytes) == vc::RegularFile::Read::ok && writeAll(out, bytes);
    vc::wipe(bytes);
    return ok ? 0 : 1;
  }, kLimit);
  *unanswered = read.unanswered;
  // A child that failed midway may have sent part of the key, which is wiped and not returned.
  if (read.status != 0) vc::wipe(read.output);
  return read.status == 0 ? std::move(read.output) : std::string();
}

}  // namespace

bitlocker::Credential credentialOf(const nfsproto::bitlocker_pwd_info& info, const vc::UserRights::User& user,
                                   bool* unanswered) {
  *unanswered = false;
  bitlocker::Credential c;
  if (info.kind == 1) {
    c.kind = bitlocker::Credential::Kind::StartupKeyBytes;
    c.secret = keyFileAs(nfsproto::fieldText(info.u.bek_path, sizeof info.u.bek_path), user, unanswered);
  } else {
    // Protector type 3 selects the recovery password; every other value is treated as an ordinary
    // password.
    c.kind = info.u.text.protector_type == 3 ? bitlocker::Credential::Kind::RecoveryPassword
                                             : bitlocker::Credential::Kind::Password;
    c.secret = nfsproto::fieldText(info.u.text.password, sizeof info.u.text.password);
  }
  return c;
}
