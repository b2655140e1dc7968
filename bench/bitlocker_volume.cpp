// Makes a BitLocker volume for the decryption benchmark out of a plain NTFS
// image (in place), with the engine's own builders and ciphers: larger than
// the Windows-made test volumes, which are only 100-128 MB.
//
//   bench_bitlocker_volume IMAGE --password P [--method 0x8000..0x8005]
//
// The last 4 MiB of IMAGE must be free (as on a fresh mkntfs volume). Prints
// the recovery password of the new volume.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuncLayer/LibBitLocker/SyntheticVolume.h"  // from tests/

int main(int argc, char** argv) {
  std::string image, password;
  unsigned long method = 0x8004;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--password" && i + 1 < argc) {
      password = argv[++i];
    } else if (arg == "--method" && i + 1 < argc) {
      method = std::strtoul(argv[++i], nullptr, 0);
    } else if (image.empty() && arg.rfind("--", 0) != 0) {
      image = arg;
    } else {
      image.clear();
      break;
    }
  }
  if (image.empty() || password.empty() || method < 0x8000 || method > 0x8005) {
    std::fprintf(stderr, "usage: bench_bitlocker_volume IMAGE --password P [--method 0x8000..0x8005]\n");
    return 2;
  }
  const auto built = vctest::bitlocker::makeBitLockerVolume(image, {uint16_t(method), password});
  if (!built.error.empty()) {
    std::fprintf(stderr, "bench_bitlocker_volume: %s\n", built.error.c_str());
    return 1;
  }
  std::printf("recovery password %s\n", built.recovery.c_str());
  return 0;
}
