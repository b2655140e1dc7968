/*
 * Builds NTFS images with known files, turns BitLocker on and off on them through an engine the
 * caller may replace, and reduces a volume to a hash in whatever state a run left it. The turn-on
 * and turn-off helpers report how a run ended in an Outcome instead of failing the test, so that
 * interrupted runs can be examined and continued. The state between calls is in the image file:
 * each call opens it anew. A Key holds either a credential or an already recovered volume key,
 * which spares repeated unlocks the key stretch.
 */
#include "ConversionVolumes.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <mbedtls/sha256.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "BitLockerFixtures.h"
#include "FaultyEngine.h"
#include "FuncLayer/DiskImage.h"
#include "FuncLayer/LibBitLocker/BitLockerTurnOn.h"
#include "FuncLayer/LibBitLocker/PlainVolume.h"
#include "FuncLayer/LibBitLocker/VolumeDevice.h"
#include "FuncLayer/LibBitLocker/conversion/FinishConversion.h"
#include "FuncLayer/LibBitLocker/metadata/OnDisk.h"
#include "FuncLayer/LibBitLocker/volume/VolumeException.h"
#include "support/TempDir.h"

namespace vctest::bitlocker {

using ::bitlocker::BitLockerError;
using ::bitlocker::BitLockerManager;

// 1.5 MiB of xorshift output from a fixed seed: it looks random but is the same on every call, so
// a test can compare a file read back with a new call. The seed must not be 0, from which xorshift
// never leaves.
std::string bigFile() {
  std::string out(1536u << 10, '\0');
  uint64_t x = 0x243f6a8885a308d3ull;
  for (char& c : out) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    c = char(x);
  }
  return out;
}

std::string noteFile() { return "a note kept on the volume\n"; }

void makeNtfsWithFiles(const std::string& image, uint64_t bytes, uint32_t sector) {
  // The name carries the size, and the sector size when it is not 512, so that different layouts
  // do not share a template: 8 MiB gives "ntfs-with-files-8388608", with 4096-byte sectors
  // "ntfs-with-files-8388608-4096".
  const std::string name = "ntfs-with-files-" + std::to_string(bytes) + (sector != 512 ? "-" + std::to_string(sector) : "");
  fromTemplate(name, bytes, [sector](const std::string& path) {
    TempDir dir;
    ASSERT_EQ(runTool({"mkntfs", "-F", "-Q", "-q", "-s", std::to_string(sector), "-c", "4096", "-L", "Converted", path})
                  .status,
              0);
    writeFile(dir / "gap.bin", std::string(300000, 'g'));
    writeFile(dir / "big.bin", bigFile());
    writeFile(dir / "note.txt", noteFile());
    for (const char* f : {"gap.bin", "big.bin", "note.txt"}) {
      ASSERT_EQ(runTool({"ntfscp", "-q", path, dir / f, f}).status, 0);
    }
    // With -n ntfsfix writes nothing; it only has to accept the finished volume.
    ASSERT_EQ(runTool({"ntfsfix", "-n", path}).status, 0);
  }, image);
}

namespace {
// Bridges the engine's plain function pointer to a Progress object passed as context. Callers pass
// a null function instead when the Progress is empty, so the one called here is set.
bool trampoline(unsigned long long current, unsigned long long total, void* context) {
  return (*static_cast<const Progress*>(context))(current, total);
}

Outcome outcomeOf(const BitLockerManager& engine) {
  return {engine.LastConversionEnd(), engine.LastError(), {}};
}
}  // namespace

Key Key::remembered(const std::string& image, const ::bitlocker::Credential& credential) {
  Key key(credential);
  const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  BitLockerManager engine;
  engine.SetVolume(fd, 0);
  EXPECT_EQ(::bitlocker::Unlock(engine, credential), BitLockerError::None);
  // Kept so that later unlocks can start from the volume key and skip the slow key stretch.
  key.vmk = engine.metadata().vmk_key();
  ::close(fd);
  return key;
}

BitLockerError Key::unlock(BitLockerManager& engine) const {
  if (vmk.empty()) return ::bitlocker::Unlock(engine, credential);
  // Has to be set before the parse, which then needs no credential.
  engine.metadata().set_known_vmk(vmk);
  return engine.ParserBitLocker() ? BitLockerError::None : engine.LastError();
}

Outcome turnOff(const std::string& image, const Key& key, const EngineMaker& make,
                uint64_t step, const Progress& progress) {
  ::bitlocker::VolumeDevice device;
  Outcome out;
  if (!device.open(image, nullptr)) {
    out.error = BitLockerError::ReadFailed;
    return out;
  }
  // Declared after `device`, so the engine is destroyed while the descriptor it uses is still
  // open.
  auto engine = make ? make() : FaultyEngine::fast();
  if (step) engine->SetConversionStepLimit(step);
  try {
    engine->SetVolume(device.descriptor(), 0);
    // Tried before any unlock: a volume whose decryption is done and only the finish was cut short
    // needs no key.
    if (engine->ResumeConvert2Normal()) return {BitLockerManager::ConversionEnd::Finished, BitLockerError::None, {}};
    if ((out.error = key.unlock(*engine)) != BitLockerError::None) return out;
    engine->LockVolume();
    // A volume paused while being encrypted must leave that state before the decryption can start.
    if (engine->GetBitLockerStatus() == BitLockerManager::kStatusPausedEncrypting) engine->CancelEncryption();
    engine->Decryption(progress ? trampoline : nullptr, const_cast<Progress*>(&progress));
    // After a stop or a failure part of the volume is still encrypted, so the BitLocker metadata
    // must stay; only a finished pass may go on to the return to NTFS.
    if (engine->LastConversionEnd() != BitLockerManager::ConversionEnd::Finished) return outcomeOf(*engine);
    engine->Convert2Normal();
    return outcomeOf(*engine);
  } catch (const volume::VolumeManagerException& e) {
    out = outcomeOf(*engine);
    out.exception = e.what();
    return out;
  }
}

Outcome turnOn(const std::string& image, const std::string& password, std::string* recovery, const EngineMaker& make,
               uint64_t step, uint16_t method, const Progress& progress) {
  ::bitlocker::BitLockerTurnOn t(nullptr);
  t.setEngineFactory(make ? make : EngineMaker(FaultyEngine::fast));
  if (method) t.setMethod(method);
  Outcome out;
  if ((out.error = t.open(image)) != BitLockerError::None) return out;
  if (step) t.engine()->SetConversionStepLimit(step);
  if ((out.error = t.prepare(password)) != BitLockerError::None) {
    // From here on a failure counts as a failed run and carries its text, unlike a failed open,
    // which leaves `end` at its default.
    out.end = BitLockerManager::ConversionEnd::Failed;
    out.exception = t.failure();
    return out;
  }
  // Handed out before the run, so the caller has it even when the run is interrupted.
  if (recovery) *recovery = t.recoveryPassword();
  out.error = t.run(progress ? trampoline : nullptr, const_cast<Progress*>(&progress));
  out.end = t.end();
  out.exception = t.failure();
  return out;
}

namespace {
std::string sha256(const std::vector<uint8_t>& bytes) {
  uint8_t digest[32];
  mbedtls_sha256_ret(bytes.data(), bytes.size(), digest, 0);
  return toHex(digest, 32);
}

// A volume left with a finish marker reads as its file system: the boot
// sector the marker names in place of sector 0, BitLocker's areas as zeros.
std::string markedSha256(std::vector<uint8_t> bytes) {
  ::bitlocker::metadata::fve_boot_sector bs;
  ::bitlocker::metadata::finish_marker_t marker;
  std::memcpy(&bs, bytes.data(), sizeof bs);
  std::memcpy(&marker, bytes.data() + ::bitlocker::FinishConversion::kMarkerOffset, sizeof marker);
  // Both signatures must be there; otherwise the result is empty, which equals no real hash.
  if (std::memcmp(bs.fs_name, "-FVE-FS-", 8) != 0 || std::memcmp(marker.signature, "CONVDONE", 8) != 0) return {};
  const size_t sector = marker.sector_size;
  auto zero = [&](uint64_t offset, uint64_t size) {
    // Offset 0 and areas reaching past the end are skipped: zeroing at 0 would wipe the boot
    // sector.
    if (offset && offset + size <= bytes.size()) std::memset(bytes.data() + offset, 0, size);
  };
  for (uint64_t offset : bs.information_offset) zero(offset, 65536);
  zero(marker.vblock_offset, marker.vblock_size);
  // The replacement is taken from the volume's last sector: with 512-byte sectors, the final 512
  // bytes go over the first 512. This changes only the function's own copy.
  std::memcpy(bytes.data(), bytes.data() + bytes.size() - sector, sector);
  return sha256(bytes);
}
}  // namespace

// Tries three readings in turn: plain volume, unlocked volume, finish marker. An unreadable image
// or an engine exception gives an empty text.
std::string readerSha256(const std::string& image, const Key& key) {
  const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string result;
  try {
    BitLockerManager engine;
    engine.SetVolume(fd, 0);
    if (engine.GetBitLockerStatus() == BitLockerManager::kStatusPlain) {
      result = sha256File(image);
    } else if (key.unlock(engine) == BitLockerError::None) {
      auto plain = ::bitlocker::PlainVolume::Open(engine, nullptr);
      std::vector<uint8_t> bytes(plain ? plain->Size() : 0);
      if (plain && plain->ReadAt(bytes.data(), bytes.size(), 0)) result = sha256(bytes);
    } else {
      const std::string raw = readFile(image);
      result = markedSha256(std::vector<uint8_t>(raw.begin(), raw.end()));
    }
  } catch (const volume::VolumeManagerException&) {
  }
  ::close(fd);
  return result;
}

std::string ntfsFilesSha256(const std::string& image) {
  // With -R each folder starts with a line ending in ':', and -F marks folders with a trailing
  // '/', which tells them from files.
  const ToolResult list = runTool({"ntfsls", "-R", "-F", "-p", "/", image});
  if (list.status != 0) return {};
  std::string all, dir = "/";
  std::istringstream lines(list.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    if (line.back() == ':') {
      dir = line.substr(0, line.size() - 1);
      // "/docs:" becomes "/docs/", so "a.txt" is read as "/docs/a.txt"; the root keeps its single
      // slash.
      if (dir.empty() || dir.back() != '/') dir += '/';
    } else if (line.back() != '/') {
      const std::string path = dir + line;
      const ToolResult bytes = runTool({"ntfscat", image, path});
      if (bytes.status != 0) return {};
      // The path goes in beside the content's hash, so a renamed or moved file changes the result
      // too.
      all += path + '\n' + sha256(std::vector<uint8_t>(bytes.out.begin(), bytes.out.end())) + '\n';
    }
  }
  return sha256(std::vector<uint8_t>(all.begin(), all.end()));
}

}  // namespace vctest::bitlocker
