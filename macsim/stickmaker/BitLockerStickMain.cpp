// macsim-bitlocker-stick IMAGE PASSWORD: makes a BitLocker stick - a 16 MiB
// NTFS volume at sector 0 of IMAGE (no partition table), encrypted in place
// by the engine's turn-on with PASSWORD - and writes the stick's recovery
// password (a demo secret, like PASSWORD) to IMAGE.recovery-password. The
// build makes both once; scripts/run attaches a copy of the stick to its
// demo machine, and tests attach copies of their own (and find the stick's
// recovery key with the key finder).
#include <unistd.h>

#include <cstdio>
#include <string>

#include "FuncLayer/LibBitLocker/BitLockerError.h"
#include "FuncLayer/LibBitLocker/BitLockerTurnOn.h"
#include "Platform/ProcessRunner.h"

namespace {

using bitlocker::BitLockerError;

constexpr long long kSize = 16ll << 20;

int fail(const std::string& what) {
  std::fprintf(stderr, "macsim-bitlocker-stick: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: macsim-bitlocker-stick IMAGE PASSWORD");
  const std::string image = argv[1], password = argv[2];
  const std::string partial = image + ".partial";
  ::unlink(partial.c_str());
  if (std::FILE* f = std::fopen(partial.c_str(), "wb")) {
    std::fclose(f);
  } else {
    return fail("cannot create " + partial);
  }
  if (::truncate(partial.c_str(), kSize) != 0) return fail("cannot size " + partial);
  vc::ProcessSpec mkntfs;
  mkntfs.program = "mkntfs";
  mkntfs.args = {"-F", "-Q", "-q", "-L", "SECURE", partial};
  if (const vc::ProcessResult r = vc::ProcessRunner::shared().run(mkntfs); !r.ok())
    return fail("mkntfs failed: " + r.err);

  bitlocker::BitLockerTurnOn turnOn(nullptr);
  if (const BitLockerError e = turnOn.open(partial); e != BitLockerError::None)
    return fail("cannot open " + partial + ": " + bitlocker::describe(e));
  if (const BitLockerError e = turnOn.prepare(password); e != BitLockerError::None)
    return fail(bitlocker::describe(e));
  if (const BitLockerError e = turnOn.run(nullptr, nullptr); e != BitLockerError::None)
    return fail(bitlocker::describe(e));
  const std::string recovery = image + ".recovery-password";
  if (std::FILE* f = std::fopen((recovery + ".partial").c_str(), "wb")) {
    const std::string& key = turnOn.recoveryPassword();
    const bool written = std::fwrite(key.data(), 1, key.size(), f) == key.size();
    if (std::fclose(f) != 0 || !written || key.empty()) return fail("cannot write " + recovery);
  } else {
    return fail("cannot create " + recovery);
  }
  if (std::rename((recovery + ".partial").c_str(), recovery.c_str()) != 0) return fail("cannot rename " + recovery);
  // Whole or not at all: a stopped build leaves no half-encrypted stick.
  if (std::rename(partial.c_str(), image.c_str()) != 0) return fail("cannot rename " + partial);
  return 0;
}
