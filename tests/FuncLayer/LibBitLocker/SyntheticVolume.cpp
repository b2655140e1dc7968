#include "SyntheticVolume.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <variant>

#include "FuncLayer/LibBitLocker/builder/builder_metadata.h"
#include "FuncLayer/LibBitLocker/crypto/SectorCipher.h"

namespace vctest::bitlocker {

namespace {
constexpr uint64_t kMiB = 1 << 20;
constexpr uint64_t kSector = 512;
constexpr uint64_t kVblockSize = 8192;

bool readAll(int fd, void* buffer, size_t length, uint64_t offset) {
  return ::pread(fd, buffer, length, off_t(offset)) == ssize_t(length);
}
bool writeAll(int fd, const void* buffer, size_t length, uint64_t offset) {
  return ::pwrite(fd, buffer, length, off_t(offset)) == ssize_t(length);
}

SyntheticVolume failed(const std::string& why) {
  SyntheticVolume v;
  v.error = why;
  return v;
}

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};
}  // namespace

SyntheticVolume makeBitLockerVolume(const std::string& image, const SyntheticOptions& options) {
  SyntheticVolume out;
  Fd f{::open(image.c_str(), O_RDWR | O_CLOEXEC)};
  struct stat st {};
  if (f.fd < 0 || ::fstat(f.fd, &st) != 0) return failed("cannot open " + image);
  const uint64_t size = uint64_t(st.st_size) / kSector * kSector;
  if (size < 16 * kMiB) return failed("image too small");

  // The structures go into the last 4 MiB, which must be free (zero).
  const uint64_t base = (size - 4 * kMiB) / 65536 * 65536;
  std::vector<uint8_t> tail(size - base);
  if (!readAll(f.fd, tail.data(), tail.size(), base)) return failed("cannot read the image");
  if (std::any_of(tail.begin(), tail.end() - kSector, [](uint8_t b) { return b != 0; })) {
    return failed("the last 4 MiB of the volume are in use");
  }
  for (int i = 0; i < 3; ++i) out.information[i] = base + uint64_t(i) * kMiB;
  out.vblock = options.vblockOffset ? options.vblockOffset : base + 3 * kMiB;
  std::vector<uint8_t> area(kVblockSize);
  if (!readAll(f.fd, area.data(), area.size(), out.vblock) ||
      std::any_of(area.begin(), area.end(), [](uint8_t b) { return b != 0; })) {
    return failed("the place of the relocated boot sectors is in use");
  }

  ::bitlocker::builder::builder_metadata md(options.method);
  if (!md.build_keys(options.password)) return failed("no key material");
  md.volume_ctrl().bytes_per_sector = kSector;
  md.volume_ctrl().alloc_size = 4096;
  for (int i = 0; i < 3; ++i) md.metadata_ctrl().information[i] = {out.information[i], 65536};
  md.metadata_ctrl().vblock = {out.vblock, kVblockSize};
  for (const auto& [id, p] : md.get_protectors()) {
    if (const auto* r = std::get_if<::bitlocker::recovery_passphrase_protector_t>(&p)) out.recovery = r->key;
  }
  out.fvek = md.fvek_key();
  std::vector<uint8_t> entries, block(65536, 0);
  if (!md.build_entries(entries) || !md.build_information(size, entries, block)) return failed("cannot build metadata");

  const ::bitlocker::SectorCipher cipher(options.method, out.fvek);
  if (!cipher.usable()) return failed("no cipher for the method");
  uint8_t fsBoot[kSector];
  std::vector<uint8_t> relocated(kVblockSize);
  if (!readAll(f.fd, fsBoot, kSector, 0) || !readAll(f.fd, relocated.data(), kVblockSize, 0)) return failed("cannot read");

  // Every sector after the boot sector, encrypted where it lies; the
  // metadata blocks are written afterwards over their (zero) sectors.
  std::vector<uint8_t> chunk(4 * kMiB);
  for (uint64_t at = 0; at < size; at += chunk.size()) {
    const uint64_t n = std::min<uint64_t>(chunk.size(), size - at);
    if (!readAll(f.fd, chunk.data(), n, at)) return failed("cannot read");
    for (uint64_t s = (at == 0 ? kSector : 0); s < n; s += kSector) cipher.encrypt(chunk.data() + s, kSector, at + s);
    if (!writeAll(f.fd, chunk.data(), n, at)) return failed("cannot write");
  }
  for (uint64_t s = 0; s < kVblockSize; s += kSector) cipher.encrypt(relocated.data() + s, kSector, out.vblock + s);
  if (!writeAll(f.fd, relocated.data(), kVblockSize, out.vblock)) return failed("cannot write");
  for (uint64_t offset : out.information) {
    if (!writeAll(f.fd, block.data(), block.size(), offset)) return failed("cannot write");
  }
  uint8_t bitlockerBoot[kSector];
  md.build_dbr_from_fsdbr(fsBoot, bitlockerBoot);
  if (!writeAll(f.fd, bitlockerBoot, kSector, 0)) return failed("cannot write");
  return out;
}

}  // namespace vctest::bitlocker
