#include "FuncLayer/LibBitLocker/Unlock.h"

#include <cstring>
#include <vector>

#include "FuncLayer/LibBitLocker/BitLockerManager.h"

namespace bitlocker {

namespace {
// The longest text handed to a protector: the key field keeps a terminating
// zero.
constexpr size_t kMaxSecret = sizeof(protector_t::key) - 1;

BitLockerError handText(BitLockerManager& engine, protector_type_t kind, const std::string& text) {
  const uint64_t count = engine.GetProtectorsCount(kind);
  if (count == 0) return BitLockerError::NoSuchProtector;
  if (text.size() > kMaxSecret) return BitLockerError::KeyNotAccepted;
  std::vector<protector_t> records(count);
  std::memset(records.data(), 0, records.size() * sizeof(protector_t));
  engine.GetProtectors(kind, records.data(), records.size());
  for (auto& r : records) {
    std::memset(r.key, 0, sizeof r.key);
    std::memcpy(r.key, text.data(), text.size());
    engine.SetProcessProtectorKey(r);
  }
  return BitLockerError::None;
}
}  // namespace

BitLockerError Unlock(BitLockerManager& engine, const Credential& credential) {
  const bool opened = engine.ParserBitLocker();
  const BitLockerError first = engine.LastError();
  const bool keyKnown = !engine.metadata().fvek_key().empty();
  const protector_type_t textKind = credential.kind == Credential::Kind::Password ? PROTECTOR_PASSWORD
                                    : credential.kind == Credential::Kind::RecoveryPassword
                                        ? PROTECTOR_RECOVERY_PASSWORD
                                        : PROTECTOR_ALL;
  if (!keyKnown) {
    // Only a missing key is worth a credential; anything else stands.
    if (first != BitLockerError::KeyNotAccepted) return first;
  } else if (textKind == PROTECTOR_ALL || engine.GetProtectorsCount(textKind) == 0) {
    // Opened without a credential (a clear key): nothing of its kind to check.
    return opened ? BitLockerError::None : first;
  }
  // A password or recovery password is checked against its own protectors,
  // even on a volume a clear key opens.
  BitLockerError handed = BitLockerError::None;
  switch (credential.kind) {
    case Credential::Kind::ClearKey:
      return BitLockerError::KeyNotAccepted;
    case Credential::Kind::Password:
    case Credential::Kind::RecoveryPassword:
      handed = handText(engine, textKind, credential.secret);
      break;
    case Credential::Kind::StartupKey:
      if (!engine.SetProcessProtectorKeyFromBEK(credential.secret.c_str())) handed = BitLockerError::KeyFileUnreadable;
      break;
    case Credential::Kind::StartupKeyBytes:
      if (!engine.SetProcessProtectorKeyFromBEKBytes(credential.secret)) handed = BitLockerError::KeyFileUnreadable;
      break;
  }
  if (handed != BitLockerError::None) return handed;
  const bool again = engine.ParserBitLocker();
  if (textKind != PROTECTOR_ALL && !engine.metadata().handed_key_opened(textKind)) {
    return BitLockerError::KeyNotAccepted;
  }
  return again ? BitLockerError::None : engine.LastError();
}

std::future<BitLockerError> UnlockAsync(BitLockerManager& engine, Credential credential) {
  return std::async(std::launch::async,
                    [&engine, credential = std::move(credential)] { return Unlock(engine, credential); });
}

}  // namespace bitlocker
