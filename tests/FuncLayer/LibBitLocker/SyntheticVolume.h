// Turns a plain NTFS image into a BitLocker volume with the engine's own
// builders (boot sector, metadata block, key material) and sector ciphers,
// so that its decrypted view is the original image byte for byte. Used by
// the tests, with dislocker as the independent reader, and by
// bench_bitlocker_volume for a volume larger than the Windows-made ones.
// Writes only the given image file. No test framework inside.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vctest::bitlocker {

struct SyntheticOptions {
  uint16_t method = 0x8004;
  std::string password = "synthetic-pass";
  // Where the relocated boot sectors go; 0: in the last 4 MiB with the
  // metadata. Anywhere else it must be zero in the image.
  uint64_t vblockOffset = 0;
};

struct SyntheticVolume {
  std::string error;     // empty on success
  std::string recovery;  // the recovery password of the volume's recovery protector
  std::vector<uint8_t> fvek;
  // Where the metadata blocks and the relocated boot sectors were put.
  uint64_t information[3] = {};
  uint64_t vblock = 0;
};

// The last 4 MiB of the image must be zero (free space of a fresh NTFS
// volume): the metadata and the relocated boot sectors go there.
SyntheticVolume makeBitLockerVolume(const std::string& image, const SyntheticOptions& options);

}  // namespace vctest::bitlocker
