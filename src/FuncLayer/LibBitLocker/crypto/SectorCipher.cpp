/*
 * Encrypts and decrypts single sectors with AES in CBC, CBC plus diffuser, or XTS form. The
 * constructor checks the key length, expands the key schedules and sets the mode last; encrypt and
 * decrypt then check the size and branch on that mode. Everything position-dependent (IV, sector
 * key, XTS tweak) is computed from the byte offset on each call, so sectors can be processed in
 * any order. The free functions at the end pick a method from the key length and build a temporary
 * cipher for one sector.
 */
#include "FuncLayer/LibBitLocker/crypto/SectorCipher.h"

#include <cstring>

#include "FuncLayer/LibBitLocker/crypto/AesBlocks.h"
#include "FuncLayer/LibBitLocker/crypto/Diffuser.h"
#include "FuncLayer/LibBitLocker/metadata/OnDisk.h"

namespace bitlocker {

namespace {
using namespace metadata;

// Sizes the stack buffers below, so sizeOk has to reject anything larger before a helper runs.
constexpr size_t kMaxSector = 4096;

// The offset block E: the byte offset, little-endian, in bytes 0-7.
void offsetBlock(uint64_t offset, uint8_t e[16]) {
  std::memset(e, 0, 16);
  std::memcpy(e, &offset, 8);
}

bool sizeOk(size_t size) { return size && size % 16 == 0 && size <= kMaxSector; }

void xorBlocks(uint8_t* data, const uint64_t* words, size_t size) {
  for (size_t j = 0; j < size; j += 16) {
    uint64_t x[2];
    std::memcpy(x, data + j, 16);
    // Each 16-byte block uses two words: the block at j = 32 takes words 4 and 5.
    x[0] ^= words[j / 8], x[1] ^= words[j / 8 + 1];
    std::memcpy(data + j, x, 16);
  }
}

// XTS-AES over whole 16-byte blocks: the data unit's tweak under the tweak
// key, doubled in GF(2^128) from block to block; each block is XORed with
// its tweak before and after the data key. The blocks are independent, so
// the data key works on the whole sector at once.
bool xtsSector(const mbedtls_aes_xts_context& ctx, int mode, uint8_t* data, size_t size, uint64_t unit) {
  uint8_t t[16];
  offsetBlock(unit, t);
  // The tweak is encrypted even when the data is being decrypted; both directions need the same
  // tweak sequence.
  if (mbedtls_aes_crypt_ecb(const_cast<mbedtls_aes_context*>(&ctx.tweak), MBEDTLS_AES_ENCRYPT, t, t) != 0) return false;
  uint64_t tweaks[kMaxSector / 8];
  uint64_t lo, hi;
  std::memcpy(&lo, t, 8);
  std::memcpy(&hi, t + 8, 8);
  for (size_t j = 0; j < size / 16; ++j) {
    tweaks[2 * j] = lo, tweaks[2 * j + 1] = hi;
    // The 128-bit tweak is doubled across two words, so the top bit of hi is saved first, and hi
    // takes the top bit of lo before lo is shifted. A bit leaving the top is folded back as 0x87:
    // hi = 2^63 with lo = 0 becomes hi = 0, lo = 0x87.
    const uint64_t carry = hi >> 63;
    hi = hi << 1 | lo >> 63;
    lo = lo << 1 ^ (carry * 0x87);
  }
  xorBlocks(data, tweaks, size);
  if (!aes_blocks::crypt_ecb(ctx.crypt, mode, data, size / 16)) return false;
  xorBlocks(data, tweaks, size);
  return true;
}

// AES-CBC without padding over whole blocks, from `in` to `out` (which may
// be the same). Decryption works on all blocks at once, then chains.
bool cbcSector(const mbedtls_aes_context& ctx, int mode, const uint8_t iv[16], const uint8_t* in, uint8_t* out,
               size_t size) {
  if (mode == MBEDTLS_AES_DECRYPT) {
    uint64_t chain[kMaxSector / 8];
    std::memcpy(chain, iv, 16);
    // Block i is XORed with ciphertext block i - 1, and the first block with the IV. The
    // ciphertext has to be saved before the in-place decryption overwrites it. The last block
    // chains into nothing, so a 512-byte sector saves 496 bytes.
    std::memcpy(chain + 2, in, size - 16);
    if (out != in) std::memcpy(out, in, size);
    if (!aes_blocks::crypt_ecb(ctx, mode, out, size / 16)) return false;
    xorBlocks(out, chain, size);
    return true;
  }
  // Encryption cannot run on all blocks at once, because each input depends on the ciphertext of
  // the block before it.
  auto* aes = const_cast<mbedtls_aes_context*>(&ctx);
  uint64_t prev[2];
  std::memcpy(prev, iv, 16);
  for (size_t j = 0; j < size; j += 16) {
    uint64_t x[2];
    std::memcpy(x, in + j, 16);
    x[0] ^= prev[0], x[1] ^= prev[1];
    auto* block = reinterpret_cast<unsigned char*>(x);
    if (mbedtls_aes_crypt_ecb(aes, mode, block, block) != 0) return false;
    prev[0] = x[0], prev[1] = x[1];
    std::memcpy(out + j, x, 16);
  }
  return true;
}

// XOR of a sector with the 32-byte sector key repeated.
void xorSectorKey(const uint8_t* in, uint8_t* out, size_t size, const uint8_t key[32]) {
  uint64_t k[4];
  std::memcpy(k, key, 32);
  for (size_t j = 0; j < size; j += 32) {
    uint64_t w[4];
    std::memcpy(w, in + j, 32);
    for (int i = 0; i < 4; ++i) w[i] ^= k[i];
    std::memcpy(out + j, w, 32);
  }
}
}  // namespace

// All five contexts are initialised before any key is checked, since the destructor frees them all
// whichever method was chosen. A wrong length or a failed key set-up breaks out before mode_ is
// assigned, which leaves it at None.
SectorCipher::SectorCipher(uint16_t algorithm, const std::vector<uint8_t>& fvek) : algorithm_(algorithm) {
  mbedtls_aes_init(&dataEnc_);
  mbedtls_aes_init(&dataDec_);
  mbedtls_aes_init(&tweakEnc_);
  mbedtls_aes_xts_init(&xtsEnc_);
  mbedtls_aes_xts_init(&xtsDec_);
  const size_t n = fvek.size();
  switch (algorithm) {
    case AES_CBC_128_DIFFUSER:
    case AES_CBC_256_DIFFUSER: {
      // Data key from bytes 0-31, tweak key from 32 on; the 128-bit method
      // uses the first 16 bytes of each.
      const unsigned keyBits = algorithm == AES_CBC_128_DIFFUSER ? 128 : 256;
      // Both diffuser methods carry 64 bytes, so the length cannot tell them apart; only the
      // algorithm decides the key size.
      if (n != 64) break;
      if (mbedtls_aes_setkey_enc(&dataEnc_, fvek.data(), keyBits) || mbedtls_aes_setkey_dec(&dataDec_, fvek.data(), keyBits) ||
          mbedtls_aes_setkey_enc(&tweakEnc_, fvek.data() + 32, keyBits)) {
        break;
      }
      mode_ = Mode::Diffuser;
      break;
    }
    case AES_CBC_128:
    case AES_CBC_256:
      if (n != fvek_length(algorithm)) break;
      // The encryption schedule is needed for reading as well, because cbcIv uses it. A 16-byte
      // key gives 128 bits, a 32-byte key 256.
      if (mbedtls_aes_setkey_enc(&dataEnc_, fvek.data(), unsigned(n * 8)) ||
          mbedtls_aes_setkey_dec(&dataDec_, fvek.data(), unsigned(n * 8))) {
        break;
      }
      mode_ = Mode::Cbc;
      break;
    case AES_XTS_128:
    case AES_XTS_256:
      if (n != fvek_length(algorithm)) break;
      // The bit count covers the data key and the tweak key together: 32 bytes are passed as 256
      // bits for XTS-AES-128.
      if (mbedtls_aes_xts_setkey_enc(&xtsEnc_, fvek.data(), unsigned(n * 8)) ||
          mbedtls_aes_xts_setkey_dec(&xtsDec_, fvek.data(), unsigned(n * 8))) {
        break;
      }
      mode_ = Mode::Xts;
      break;
    default:
      break;
  }
}

SectorCipher::~SectorCipher() {
  mbedtls_aes_free(&dataEnc_);
  mbedtls_aes_free(&dataDec_);
  mbedtls_aes_free(&tweakEnc_);
  mbedtls_aes_xts_free(&xtsEnc_);
  mbedtls_aes_xts_free(&xtsDec_);
}

// IV = AES-ECB encryption of E under the data key, in both directions.
void SectorCipher::cbcIv(uint64_t offset, uint8_t iv[16]) const {
  uint8_t e[16];
  offsetBlock(offset, e);
  // Decryption must use the encryption schedule here too, or it would get a different IV from the
  // one the sector was written with.
  mbedtls_aes_crypt_ecb(const_cast<mbedtls_aes_context*>(&dataEnc_), MBEDTLS_AES_ENCRYPT, e, iv);
}

// S = E under the tweak key, then E with byte 15 set to 0x80 under it.
void SectorCipher::sectorKey(uint64_t offset, uint8_t key[32]) const {
  uint8_t e[16];
  offsetBlock(offset, e);
  auto* ctx = const_cast<mbedtls_aes_context*>(&tweakEnc_);
  mbedtls_aes_crypt_ecb(ctx, MBEDTLS_AES_ENCRYPT, e, key);
  // The offset fills only bytes 0-7, so byte 15 was zero until now; changing it makes the second
  // half of the key differ from the first.
  e[15] = 0x80;
  mbedtls_aes_crypt_ecb(ctx, MBEDTLS_AES_ENCRYPT, e, key + 16);
}

bool SectorCipher::decrypt(uint8_t* sector, size_t size, uint64_t offset) const {
  if (!sizeOk(size)) return false;
  uint8_t iv[16];
  switch (mode_) {
    case Mode::None:
      return false;
    case Mode::Cbc:
      cbcIv(offset, iv);
      return cbcSector(dataDec_, MBEDTLS_AES_DECRYPT, iv, sector, sector, size);
    case Mode::Xts:
      // The data unit number is the sector's index: offset 1048576 is unit 2048 with 512-byte
      // sectors but unit 256 with 4096-byte ones. A sector must therefore be decrypted with the
      // size it was encrypted with.
      return xtsSector(xtsDec_, MBEDTLS_AES_DECRYPT, sector, size, offset / size);
    case Mode::Diffuser: {
      // `bytes` and `words` are two views of one buffer. CBC writes its result there, the
      // diffusers work on it in place, and the caller's sector is written only by the final XOR.
      alignas(16) uint32_t words[kMaxSector / 4];
      uint8_t* bytes = reinterpret_cast<uint8_t*>(words);
      cbcIv(offset, iv);
      if (!cbcSector(dataDec_, MBEDTLS_AES_DECRYPT, iv, sector, bytes, size)) return false;
      // The steps of encrypt are undone in reverse order: CBC, diffuser B, diffuser A, then the
      // sector key.
      diffuserB_decrypt(bytes, uint16_t(size), words);
      diffuserA_decrypt(bytes, uint16_t(size), words);
      uint8_t key[32];
      sectorKey(offset, key);
      xorSectorKey(bytes, sector, size, key);
      std::memset(key, 0, sizeof key);
      return true;
    }
  }
  return false;
}

bool SectorCipher::encrypt(uint8_t* sector, size_t size, uint64_t offset) const {
  if (!sizeOk(size)) return false;
  uint8_t iv[16];
  switch (mode_) {
    case Mode::None:
      return false;
    case Mode::Cbc:
      cbcIv(offset, iv);
      return cbcSector(dataEnc_, MBEDTLS_AES_ENCRYPT, iv, sector, sector, size);
    case Mode::Xts:
      return xtsSector(xtsEnc_, MBEDTLS_AES_ENCRYPT, sector, size, offset / size);
    case Mode::Diffuser: {
      alignas(16) uint32_t words[kMaxSector / 4];
      uint8_t* bytes = reinterpret_cast<uint8_t*>(words);
      uint8_t key[32];
      // The sector key goes on before the diffusers and CBC comes last, writing from the buffer
      // into the caller's sector. Any change of order here has to be mirrored in decrypt.
      sectorKey(offset, key);
      xorSectorKey(sector, bytes, size, key);
      std::memset(key, 0, sizeof key);
      diffuserA_encrypt(bytes, uint16_t(size), words);
      diffuserB_encrypt(bytes, uint16_t(size), words);
      cbcIv(offset, iv);
      return cbcSector(dataEnc_, MBEDTLS_AES_ENCRYPT, iv, bytes, sector, size);
    }
  }
  return false;
}

namespace {
// The one-sector forms: a cipher for the method the key material implies.
bool runOnce(uint16_t algorithm, const std::vector<uint8_t>& fvek, bool encrypt, uint64_t offset,
             const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
  if (in.empty()) return false;
  SectorCipher cipher(algorithm, fvek);
  // Working on a copy means `out` is assigned only after success, and it may be the same vector as
  // `in`.
  std::vector<uint8_t> work = in;
  if (!(encrypt ? cipher.encrypt(work.data(), work.size(), offset) : cipher.decrypt(work.data(), work.size(), offset))) {
    return false;
  }
  out = std::move(work);
  return true;
}

// A length that fits no method gives 0, which the constructor does not recognise, so the resulting
// cipher refuses the sector. A 32-byte key means AES-256 here but AES-128 in xtsMethod, where it
// holds two keys.
uint16_t cbcMethod(const std::vector<uint8_t>& key) {
  return key.size() == 16 ? AES_CBC_128 : key.size() == 32 ? AES_CBC_256 : 0;
}

// Diffuser key material in the FVEK's layout: data key, then tweak key from byte 32.
bool diffuserMaterial(const std::vector<uint8_t>& key, const std::vector<uint8_t>& tweak, uint16_t& method,
                      std::vector<uint8_t>& fvek) {
  if ((key.size() != 16 && key.size() != 32) || tweak.size() != key.size()) return false;
  method = key.size() == 16 ? AES_CBC_128_DIFFUSER : AES_CBC_256_DIFFUSER;
  // The tweak key starts at byte 32 whatever its length: with 16-byte keys, bytes 16-31 and 48-63
  // stay zero and are not used.
  fvek.assign(64, 0);
  std::memcpy(fvek.data(), key.data(), key.size());
  std::memcpy(fvek.data() + 32, tweak.data(), tweak.size());
  return true;
}

uint16_t xtsMethod(const std::vector<uint8_t>& fvek) {
  return fvek.size() == 32 ? AES_XTS_128 : fvek.size() == 64 ? AES_XTS_256 : 0;
}
}  // namespace

bool encrypt_aes_cbc(uint64_t offset, const std::vector<uint8_t>& key, const std::vector<uint8_t>& in,
                     std::vector<uint8_t>& out) {
  return runOnce(cbcMethod(key), key, true, offset, in, out);
}
bool decrypt_aes_cbc(uint64_t offset, const std::vector<uint8_t>& key, const std::vector<uint8_t>& in,
                     std::vector<uint8_t>& out) {
  return runOnce(cbcMethod(key), key, false, offset, in, out);
}
bool encrypt_aes_diffuser(uint64_t offset, const std::vector<uint8_t>& key, const std::vector<uint8_t>& tweak,
                          const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
  uint16_t method;
  std::vector<uint8_t> fvek;
  return diffuserMaterial(key, tweak, method, fvek) && runOnce(method, fvek, true, offset, in, out);
}
bool decrypt_aes_diffuser(uint64_t offset, const std::vector<uint8_t>& key, const std::vector<uint8_t>& tweak,
                          const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
  uint16_t method;
  std::vector<uint8_t> fvek;
  return diffuserMaterial(key, tweak, method, fvek) && runOnce(method, fvek, false, offset, in, out);
}
bool encrypt_aes_xts(uint64_t offset, const std::vector<uint8_t>& fvek, const std::vector<uint8_t>& in,
                     std::vector<uint8_t>& out) {
  return runOnce(xtsMethod(fvek), fvek, true, offset, in, out);
}
bool decrypt_aes_xts(uint64_t offset, const std::vector<uint8_t>& fvek, const std::vector<uint8_t>& in,
                     std::vector<uint8_t>& out) {
  return runOnce(xtsMethod(fvek), fvek, false, offset, in, out);
}

}  // namespace bitlocker
