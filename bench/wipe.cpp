// Wipe benchmark: one method of the wiping engine over a whole image file or
// block device, read back and verified as the wiper does.
//
//   bench_wipe IMAGE --method NAME [--free-space]
//
// --free-space overwrites only the free clusters of the FAT16, FAT32, exFAT
// or NTFS volume that fills IMAGE and leaves its files as they are; it first
// prints "free space of the KIND volume". A volume whose free space cannot be
// read, or that is marked as not cleanly unmounted, is left untouched and the
// run fails.
//
// NAME is one of tarnwickSecureErase, onePassZeros, onePassRandom,
// russianGost, britishHMGIS5, uSDoD522022ME, uSDoD522022MECE, peterGutmann.
// Prints "verified BYTES bytes in SECONDS s", then as its last line
// "wiped BYTES bytes in SECONDS s (MBPS MB/s)", where SECONDS are the
// writing alone (every pass and its flush) and MB are 10^6 bytes; exits 0.
// Any failure prints its reason and exits 1; a bad command line exits 2.
// bench/wipe_compare.sh sets it side by side with dd and openssl.
#include <cstdio>
#include <string>

#include "FuncLayer/LibDiskWiper/DiskWiper.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: bench_wipe IMAGE --method NAME [--free-space]\n"
               "NAME: tarnwickSecureErase onePassZeros onePassRandom russianGost britishHMGIS5\n"
               "      uSDoD522022ME uSDoD522022MECE peterGutmann\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const bool freeSpace = argc == 5 && std::string(argv[4]) == "--free-space";
  if ((argc != 4 && !freeSpace) || std::string(argv[2]) != "--method") return usage();
  const auto method = WipeMethods::FromName(argv[3]);
  if (!method) {
    std::fprintf(stderr, "unknown method: %s\n", argv[3]);
    return usage();
  }
  DiskWiper::Services services;
  services.nodes = nullptr;  // a path of this machine, never a simulated disk
  const DiskWiper::Result result = DiskWiper(services).Wipe(
      argv[1], *method, {}, freeSpace ? DiskWiper::Scope::FreeSpace : DiskWiper::Scope::Whole);
  if (!result.ok()) {
    std::printf("%s\n", result.text.c_str());
    return 1;
  }
  const auto bytes = static_cast<unsigned long long>(result.bytes);
  if (freeSpace) std::printf("free space of the %s volume\n", result.fileSystem.c_str());
  std::printf("verified %llu bytes in %.3f s\n", bytes, result.verifySeconds);
  const double mbps = result.writeSeconds > 0 ? static_cast<double>(result.bytes) / 1e6 / result.writeSeconds : 0;
  std::printf("wiped %llu bytes in %.3f s (%.1f MB/s)\n", bytes, result.writeSeconds, mbps);
  return 0;
}
