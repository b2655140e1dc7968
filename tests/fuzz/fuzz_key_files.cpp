// Feeds arbitrary bytes to the readers of the BitLocker keys a user hands in.
//
// The first byte picks the reader: 0 a startup-key file (".BEK") read by
// path as the engine reads it; 1 a saved recovery-key text (UTF-16LE) read as
// the key-file search reads it, its key then checked as a recovery password;
// 2 a typed password or recovery password.
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "FuncLayer/LibBitLocker/BitLockerManager.h"
#include "FuncLayer/LibBitLocker/crypto/PassphraseKeys.h"
#include "ViewController/Main/Bottom/BitLocker/BitLockerKeyFileFindManager/RecoveryKeyText.h"

namespace {

int keyFile() {
  static const int fd = ::memfd_create("fuzz-key", MFD_CLOEXEC);
  return fd;
}

// The bytes as a file; its path, or "" when it cannot be written.
std::string asFile(const uint8_t* data, size_t size) {
  const int fd = keyFile();
  if (fd < 0 || ::ftruncate(fd, 0) != 0) return {};
  if (size && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return {};
  return "/proc/self/fd/" + std::to_string(fd);
}

void startupKey(const uint8_t* data, size_t size) {
  const std::string path = asFile(data, size);
  if (path.empty()) return;
  bitlocker::BitLockerManager engine;
  engine.SetProcessProtectorKeyFromBEK(path.c_str());
}

void recoveryKeyText(const uint8_t* data, size_t size) {
  const std::string path = asFile(data, size);
  if (path.empty()) return;
  const std::atomic<bool> cancelled{false};
  for (uint64_t limit : {uint64_t(1) << 20, uint64_t(64)}) {
    std::u16string text;
    if (RecoveryKeyText::readUtf16le(path, limit, cancelled, text) != RecoveryKeyText::Read::ok) continue;
    const std::string key = RecoveryKeyText::firstKey(text);
    if (!key.empty() && key.size() != 55) __builtin_trap();
    (void)utils::recovery_passphrase_valid(key.c_str());
  }
}

void typedText(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string recovery = utils::recovery_passphrase_valid(text.c_str());
  if (!recovery.empty() && recovery.size() != 55) __builtin_trap();
  (void)bitlocker::check_recovery_passphrase(text);
  (void)utils::passphrase_valid(text.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  switch (data[0] % 3) {
    case 0:
      startupKey(data + 1, size - 1);
      break;
    case 1:
      recoveryKeyText(data + 1, size - 1);
      break;
    case 2:
      typedText(data + 1, size - 1);
      break;
  }
  return 0;
}
