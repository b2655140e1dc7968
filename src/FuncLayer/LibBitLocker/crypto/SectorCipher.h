// The sector ciphers of a BitLocker volume: AES-CBC with or without the
// Elephant diffuser, and AES-XTS, chosen by the volume's encryption method.
//
// A SectorCipher keeps the key schedules of one FVEK, so a volume's sectors
// are transformed without setting keys up again for each one. Every
// transform works on one sector in place and depends only on the sector's
// volume byte offset and size (512 or 4096). After construction a cipher is
// read-only: one object may serve any number of threads at once.
#pragma once

#include <mbedtls/aes.h>

#include <cstdint>
#include <vector>

namespace bitlocker {

class SectorCipher {
 public:
  // Key material that does not fit the method (or an unknown method) gives a
  // cipher that refuses every sector.
  SectorCipher(uint16_t algorithm, const std::vector<uint8_t>& fvek);
  ~SectorCipher();
  SectorCipher(const SectorCipher&) = delete;
  SectorCipher& operator=(const SectorCipher&) = delete;

  bool usable() const { return mode_ != Mode::None; }
  uint16_t algorithm() const { return algorithm_; }

  // False (sector unchanged) when the cipher refuses or `size` is not a
  // non-zero multiple of 16 of at most 4096 bytes.
  bool decrypt(uint8_t* sector, size_t size, uint64_t offset) const;
  bool encrypt(uint8_t* sector, size_t size, uint64_t offset) const;

 private:
  enum class Mode { None, Cbc, Diffuser, Xts };

  void cbcIv(uint64_t offset, uint8_t iv[16]) const;
  void sectorKey(uint64_t offset, uint8_t key[32]) const;

  uint16_t algorithm_;
  Mode mode_ = Mode::None;
  mbedtls_aes_context dataEnc_, dataDec_, tweakEnc_;
  mbedtls_aes_xts_context xtsEnc_, xtsDec_;
};

// One-sector forms with their own key set-up. `out` is resized to the input's
// length (XTS included); false leaves it untouched.
bool encrypt_aes_cbc(uint64_t offset, const std::vector<uint8_t>& key, const std::vector<uint8_t>& in,
                     std::vector<uint8_t>& out);
bool decrypt_aes_cbc(uint64_t offset, const std::vector<uint8_t>& key, const std::vector<uint8_t>& in,
                     std::vector<uint8_t>& out);
bool encrypt_aes_diffuser(uint64_t offset, const std::vector<uint8_t>& key, const std::vector<uint8_t>& tweak,
                          const std::vector<uint8_t>& in, std::vector<uint8_t>& out);
bool decrypt_aes_diffuser(uint64_t offset, const std::vector<uint8_t>& key, const std::vector<uint8_t>& tweak,
                          const std::vector<uint8_t>& in, std::vector<uint8_t>& out);
bool encrypt_aes_xts(uint64_t offset, const std::vector<uint8_t>& fvek, const std::vector<uint8_t>& in,
                     std::vector<uint8_t>& out);
bool decrypt_aes_xts(uint64_t offset, const std::vector<uint8_t>& fvek, const std::vector<uint8_t>& in,
                     std::vector<uint8_t>& out);

}  // namespace bitlocker
