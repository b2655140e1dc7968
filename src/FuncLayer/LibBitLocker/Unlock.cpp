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
  if (engine.ParserBitLocker()) return BitLockerError::None;
  // Only a missing key is worth a credential; anything else stands.
  if (engine.LastError() != BitLockerError::KeyNotAccepted) return engine.LastError();
  BitLockerError handed = BitLockerError::None;
  switch (credential.kind) {
    case Credential::Kind::ClearKey:
      return BitLockerError::KeyNotAccepted;
    case Credential::Kind::Password:
      handed = handText(engine, PROTECTOR_PASSWORD, credential.secret);
      break;
    case Credential::Kind::RecoveryPassword:
      handed = handText(engine, PROTECTOR_RECOVERY_PASSWORD, credential.secret);
      break;
    case Credential::Kind::StartupKey:
      if (!engine.SetProcessProtectorKeyFromBEK(credential.secret.c_str())) handed = BitLockerError::KeyFileUnreadable;
      break;
  }
  if (handed != BitLockerError::None) return handed;
  return engine.ParserBitLocker() ? BitLockerError::None : engine.LastError();
}

std::future<BitLockerError> UnlockAsync(BitLockerManager& engine, Credential credential) {
  return std::async(std::launch::async,
                    [&engine, credential = std::move(credential)] { return Unlock(engine, credential); });
}

}  // namespace bitlocker
