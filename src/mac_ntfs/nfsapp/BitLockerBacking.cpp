/*
 * Serves a BitLocker volume as plain bytes that can be read and written at arbitrary offsets.
 * openBitLocker() unlocks the engine, opens the plain view and accepts the volume only if its
 * decrypted boot sector is NTFS. Reads go straight to the plain view, while writes are cut into
 * sectors which writeSector() places, encrypts and hands to the engine. One lock covers both, and
 * the engine is shared between the backing and the caller's keepAlive.
 */
#include "mac_ntfs/nfsapp/BitLockerBacking.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "FuncLayer/LibBitLocker/BitLockerManager.h"
#include "FuncLayer/LibBitLocker/PlainVolume.h"
#include "FuncLayer/LibBitLocker/Unlock.h"
#include "FuncLayer/LibBitLocker/crypto/SectorCipher.h"
#include "FuncLayer/LibBitLocker/volume/VolumeException.h"

namespace {

struct Engine {
  int fd = -1;
  bitlocker::BitLockerManager engine;
  ~Engine() {
    if (fd >= 0) ::close(fd);
  }
};

class BitLockerBacking final : public VolumeBacking {
 public:
  BitLockerBacking(std::shared_ptr<Engine> e, std::unique_ptr<bitlocker::PlainVolume> plain)
      : e_(std::move(e)), plain_(std::move(plain)), cipher_(e_->engine.Cipher()) {}
  uint64_t size() const override { return plain_->Size(); }
  bool read(void* buffer, uint64_t length, uint64_t offset) override {
    std::lock_guard lock(lock_);
    return plain_->ReadAt(buffer, length, offset);
  }
  bool write(const void* buffer, uint64_t length, uint64_t offset) override;
  bool flush() override { return ::fsync(e_->fd) == 0; }

 private:
  bool writeSector(uint8_t* sector, uint64_t plainOffset);
  std::shared_ptr<Engine> e_;
  std::unique_ptr<bitlocker::PlainVolume> plain_;
  std::shared_ptr<const bitlocker::SectorCipher> cipher_;
  std::mutex lock_;  // a partial-sector write reads, changes and writes back
};

// Takes one whole sector at plain offset p and encrypts it in place, so the caller's buffer holds
// ciphertext afterwards. False means the sector was refused or could not be written.
bool BitLockerBacking::writeSector(uint8_t* sector, uint64_t p) {
  const auto& m = e_->engine.metadata();
  const uint64_t s = plain_->GetSectorSize();
  const uint64_t vbSize = m.vblock_size();
  if (p >= vbSize) {
    // Ranges the plain view lists as zero take no writes. Subtracting r.offset after the first
    // test avoids a sum that could overflow.
    for (const auto& r : plain_->ZeroRanges()) {
      if (p >= r.offset && p - r.offset < r.size) return false;
    }
  }
  // The first vbSize bytes of the plain volume are stored at vblock_offset(). From here on the
  // stored offset o counts, for the metadata check, the cipher and the write alike.
  const uint64_t o = p < vbSize ? m.vblock_offset() + p : p;
  if (m.contains_metadata(o, s)) return false;
  // Where the metadata says the offset is not encrypted, the sector is written as it stands.
  if (m.encrypted_from_offset(o) && !cipher_->encrypt(sector, s, o)) return false;
  try {
    return e_->engine.WriteRawData(sector, s, o);
  } catch (const volume::VolumeManagerException&) {
    return false;
  }
}

bool BitLockerBacking::write(const void* buffer, uint64_t length, uint64_t offset) {
  const uint64_t s = plain_->GetSectorSize();
  // Written as a subtraction because offset + length could wrap around.
  if (offset > size() || length > size() - offset) return false;
  std::lock_guard lock(lock_);
  std::vector<uint8_t> sector(s);
  auto* in = static_cast<const uint8_t*>(buffer);
  while (length > 0) {
    // With 512-byte sectors, 1000 bytes at 700 become 324 bytes at 188 within sector 512, the
    // whole sector 1024, and 164 bytes at the start of sector 1536. Only the first and last are
    // read beforehand.
    const uint64_t first = offset / s * s;
    const uint64_t within = offset - first;
    const uint64_t n = std::min(length, s - within);
    if (within != 0 || n != s) {
      if (!plain_->ReadAt(sector.data(), s, first)) return false;
    }
    std::memcpy(sector.data() + within, in, n);
    if (!writeSector(sector.data(), first)) return false;
    in += n;
    offset += n;
    length -= n;
  }
  return true;
}

}  // namespace

int32_t openBitLocker(int fd, const vc::DeviceWindow& window, const bitlocker::Credential& credential,
                      std::unique_ptr<VolumeBacking>& backing, std::shared_ptr<void>& keepAlive) {
  auto e = std::make_shared<Engine>();
  // From here the Engine closes fd, on the failing returns too.
  e->fd = fd;
  if (credential.secret.empty()) return nfsproto::kBadCredentials;
  e->engine.SetVolume(e->fd, window.offset);
  if (bitlocker::Unlock(e->engine, credential) != bitlocker::BitLockerError::None) return nfsproto::kBadCredentials;
  bitlocker::BitLockerError error;
  auto plain = bitlocker::PlainVolume::Open(e->engine, &error);
  if (!plain) return nfsproto::kNotNtfs;
  char boot[512];
  if (!plain->ReadAt(boot, sizeof boot, 0) || std::memcmp(boot + 3, "NTFS    ", 8) != 0) return nfsproto::kNotNtfs;
  backing = std::make_unique<BitLockerBacking>(e, std::move(plain));
  keepAlive = e;
  return nfsproto::kServed;
}
