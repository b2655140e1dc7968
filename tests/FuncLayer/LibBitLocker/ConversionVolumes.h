// Volumes for the in-place conversion tests: real NTFS volumes made by
// mkntfs with files copied in by ntfscp, turned on by the engine, and the
// engine's turn-off and turn-on driven the way the control layer drives
// them, with a test's own engine (one that injects faults) when asked. The
// default engine does not wait for the device to flush (FaultyEngine::fast).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FuncLayer/LibBitLocker/BitLockerError.h"
#include "FuncLayer/LibBitLocker/BitLockerManager.h"
#include "FuncLayer/LibBitLocker/Unlock.h"

namespace vctest::bitlocker {

// An NTFS volume of `bytes` bytes (4 KiB clusters) holding "big.bin"
// (1.5 MiB of pseudo-random bytes, fragmented by a smaller file deleted
// first) and "note.txt", with `sector` bytes per sector. Made once per
// process, size and sector size, then copied.
void makeNtfsWithFiles(const std::string& image, uint64_t bytes, uint32_t sector = 512);

// The files makeNtfsWithFiles puts on a volume.
std::string bigFile();
std::string noteFile();

// How a conversion ended: the engine's end, its error, or the text of a
// volume exception it raised.
struct Outcome {
  ::bitlocker::BitLockerManager::ConversionEnd end = ::bitlocker::BitLockerManager::ConversionEnd::None;
  ::bitlocker::BitLockerError error = ::bitlocker::BitLockerError::None;
  std::string exception;
  bool finished() const { return end == ::bitlocker::BitLockerManager::ConversionEnd::Finished && exception.empty(); }
};

using EngineMaker = std::function<std::unique_ptr<::bitlocker::BitLockerManager>()>;

// How a test unlocks a volume: with a credential, or with the volume master
// key an earlier unlock of the same volume found (no key stretch: fast).
struct Key {
  ::bitlocker::Credential credential;
  std::vector<uint8_t> vmk;
  Key(::bitlocker::Credential c) : credential(std::move(c)) {}  // NOLINT: a credential is a key
  // The key of `image` as `credential` opens it.
  static Key remembered(const std::string& image, const ::bitlocker::Credential& credential);
  ::bitlocker::BitLockerError unlock(::bitlocker::BitLockerManager& engine) const;
};
using Progress = std::function<bool(uint64_t current, uint64_t total)>;

// Turns BitLocker off on the image in place: a finish marker left by an
// earlier turn-off is completed, else unlock, decrypt, return to the file
// system. `step` not 0 limits the pass's steps.
Outcome turnOff(const std::string& image, const Key& key, const EngineMaker& make = {},
                uint64_t step = 0, const Progress& progress = {});
// Turns BitLocker on with `password` (or goes on with a stopped turn-on);
// the recovery password of a new volume goes to *recovery.
Outcome turnOn(const std::string& image, const std::string& password, std::string* recovery = nullptr,
               const EngineMaker& make = {}, uint64_t step = 0, uint16_t method = 0, const Progress& progress = {});

// The SHA-256 of what a reader sees: the decrypted view of a BitLocker
// volume (metadata areas as zeros), the bytes of a plain one, or of a
// volume whose turn-off stopped while putting the file system back (the
// boot sector its finish marker names in place of sector 0). Empty when the
// volume cannot be read.
std::string readerSha256(const std::string& image, const Key& key);

// The SHA-256 of the path and bytes of every file of a plain NTFS volume, as
// ntfs-3g's ntfsls and ntfscat read them; empty when they cannot.
std::string ntfsFilesSha256(const std::string& image);

}  // namespace vctest::bitlocker
