// Unlocking a volume with one credential: the protector steps a caller would
// otherwise run by hand on a BitLockerManager (parse, list the protectors of
// the credential's kind, hand the key to each, parse again).
//
// A password or recovery password costs one key stretch per protector of
// that kind (a fraction of a second each): call Unlock on a worker thread,
// or UnlockAsync from the interface thread.
#pragma once

#include <future>
#include <string>

#include "FuncLayer/LibBitLocker/BitLockerError.h"

namespace bitlocker {

class BitLockerManager;

struct Credential {
  enum class Kind { ClearKey, Password, RecoveryPassword, StartupKey, StartupKeyBytes };
  Kind kind = Kind::ClearKey;
  // The password (UTF-8), the recovery password ("123456-...", 55
  // characters), the path of a startup-key (.BEK) file, or that file's
  // bytes (read by someone with the right to read it); unused for a clear
  // key.
  std::string secret;
};

// None when the engine's volume is unlocked and can be served.
BitLockerError Unlock(BitLockerManager& engine, const Credential& credential);

// Unlock on a thread of its own. The engine must not be used by anyone
// else until the future is ready.
std::future<BitLockerError> UnlockAsync(BitLockerManager& engine, Credential credential);

}  // namespace bitlocker
