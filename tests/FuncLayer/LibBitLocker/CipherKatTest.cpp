// Known answers for the engine's ciphers: AES-XTS against IEEE 1619, AES-CCM
// against NIST's CCM vectors, the key stretch's two paths against each
// other, and round trips of every sector method.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BitLockerFixtures.h"
#include "FuncLayer/LibBitLocker/crypto/AesCcm.h"
#include "FuncLayer/LibBitLocker/crypto/Diffuser.h"
#include "FuncLayer/LibBitLocker/crypto/KeyStretch.h"
#include "FuncLayer/LibBitLocker/crypto/SectorCipher.h"
#include "FuncLayer/LibBitLocker/utils/Utils.h"

namespace {

using bitlocker::SectorCipher;
using vctest::bitlocker::fromHex;
using vctest::bitlocker::toHex;

// Bytes 00 to ff twice, 512 bytes or 1024 hexadecimal digits. Taking the first byte of the int
// gives its low byte, which holds on little-endian machines.
std::string pattern512() {
  std::string hex;
  for (int r = 0; r < 2; ++r)
    for (int i = 0; i < 256; ++i) hex += toHex(&i, 1);
  return hex;
}

// Key and texts are hexadecimal, two digits to a byte; the test derives both the method and the
// sector size from their lengths.
struct XtsVector {
  const char* name;
  std::string key;        // key1 || key2
  uint64_t dataUnit;
  std::string plaintext;
  std::string ciphertext;
};

// Vectors 1 to 3 are 32-byte units, the other two full 512-byte sectors. Vectors 2 and 3 share
// everything but the first half of the key. Their unit number 0x3333333333 needs more than 32
// bits, so a sector number cut to 32 bits would fail. Vector 10 has the 64-byte key, that is,
// AES-256 in both halves.
std::vector<XtsVector> ieee1619() {
  return {
      {"vector 1", std::string(64, '0'), 0, std::string(64, '0'),
       "917cf69ebd68b2ec9b9fe9a3eadda692cd43d2f59598ed858c02c2652fbf922e"},
      {"vector 2", "1111111111111111111111111111111122222222222222222222222222222222", 0x3333333333,
       std::string(64, '4'), "c454185e6a16936e39334038acef838bfb186fff7480adc4289382ecd6d394f0"},
      {"vector 3", "fffefdfcfbfaf9f8f7f6f5f4f3f2f1f022222222222222222222222222222222", 0x3333333333,
       std::string(64, '4'), "af85336b597afc1a900b2eb21ec949d292df4c047e0b21532186a5971a227a89"},
      {"vector 4", "2718281828459045235360287471352631415926535897932384626433832795", 0, pattern512(),
       "27a7479befa1d476489f308cd4cfa6e2a96e4bbe3208ff25287dd3819616e89cc78cf7f5e543445f8333d8fa7f560000"
       "05279fa5d8b5e4ad40e736ddb4d35412328063fd2aab53e5ea1e0a9f332500a5df9487d07a5c92cc512c8866c7e860ce"
       "93fdf166a24912b422976146ae20ce846bb7dc9ba94a767aaef20c0d61ad02655ea92dc4c4e41a8952c651d33174be51"
       "a10c421110e6d81588ede82103a252d8a750e8768defffed9122810aaeb99f9172af82b604dc4b8e51bcb08235a6f434"
       "1332e4ca60482a4ba1a03b3e65008fc5da76b70bf1690db4eae29c5f1badd03c5ccf2a55d705ddcd86d449511ceb7ec3"
       "0bf12b1fa35b913f9f747a8afd1b130e94bff94effd01a91735ca1726acd0b197c4e5b03393697e126826fb6bbde8ecc"
       "1e08298516e2c9ed03ff3c1b7860f6de76d4cecd94c8119855ef5297ca67e9f3e7ff72b1e99785ca0a7e7720c5b36dc6"
       "d72cac9574c8cbbc2f801e23e56fd344b07f22154beba0f08ce8891e643ed995c94d9a69c9f1b5f499027a78572aeebd"
       "74d20cc39881c213ee770b1010e4bea718846977ae119f7a023ab58cca0ad752afe656bb3c17256a9f6e9bf19fdd5a38"
       "fc82bbe872c5539edb609ef4f79c203ebb140f2e583cb2ad15b4aa5b655016a8449277dbd477ef2c8d6c017db738b18d"
       "eb4a427d1923ce3ff262735779a418f20a282df920147beabe421ee5319d0568"},
      {"vector 10", "2718281828459045235360287471352662497757247093699959574966967627"
                    "3141592653589793238462643383279502884197169399375105820974944592",
       0xff, pattern512(),
       "1c3b3a102f770386e4836c99e370cf9bea00803f5e482357a4ae12d414a3e63b5d31e276f8fe4a8d66b317f9ac683f44"
       "680a86ac35adfc3345befecb4bb188fd5776926c49a3095eb108fd1098baec70aaa66999a72a82f27d848b21d4a741b0"
       "c5cd4d5fff9dac89aeba122961d03a757123e9870f8acf1000020887891429ca2a3e7a7d7df7b10355165c8b9a6d0a7d"
       "e8b062c4500dc4cd120c0f7418dae3d0b5781c34803fa75421c790dfe1de1834f280d7667b327f6c8cd7557e12ac3a0f"
       "93ec05c52e0493ef31a12d3d9260f79a289d6a379bc70c50841473d1a8cc81ec583e9645e07b8d9670655ba5bbcfecc6"
       "dc3966380ad8fecb17b6ba02469a020a84e18e8f84252070c13e9f1f289be54fbc481457778f616015e1327a02b140f1"
       "505eb309326d68378f8374595c849d84f4c333ec4423885143cb47bd71c5edae9be69a2ffeceb1bec9de244fbe15992b"
       "11b77c040f12bd8f6a975a44a0f90c29a9abc3d4d893927284c58754cce294529f8614dcd2aba991925fedc4ae74ffac"
       "6e333b93eb4aff0479da9a410e4450e0dd7ae4c6e2910900575da401fc07059f645e8b7e9bfdef33943054ff84011493"
       "c27b3429eaedb4ed5376441a77ed43851ad77f16f541dfd269d50d6a5f14fb0aab1cbb4c1550be97f7ab4066193c4caa"
       "773dad38014bd2092fa755c824bb5e54c4f36ffda9fcea70b9c6e693e148c151"},
  };
}

// The data unit is the sector number: a vector of n bytes is the sector at
// byte offset unit x n.
TEST(XtsKnownAnswers, Ieee1619Vectors) {
  for (const auto& v : ieee1619()) {
    const auto key = fromHex(v.key);
    // A 32-byte key is two AES-128 keys and goes with method 0x8004; the 64-byte key of vector 10
    // goes with 0x8005.
    const uint16_t method = key.size() == 32 ? 0x8004 : 0x8005;
    SectorCipher cipher(method, key);
    ASSERT_TRUE(cipher.usable()) << v.name;
    auto data = fromHex(v.plaintext);
    // The cipher is given a byte offset, not a unit number: vector 10 has unit 0xff and 512 bytes,
    // so 255 x 512 = 130560. For the short vectors the factor is 32.
    const uint64_t offset = v.dataUnit * data.size();
    ASSERT_TRUE(cipher.encrypt(data.data(), data.size(), offset)) << v.name;
    EXPECT_EQ(toHex(data.data(), data.size()), v.ciphertext) << v.name;
    // Runs in place on what encrypt just produced, so the same buffer must come back to the
    // plaintext.
    ASSERT_TRUE(cipher.decrypt(data.data(), data.size(), offset)) << v.name;
    EXPECT_EQ(toHex(data.data(), data.size()), v.plaintext) << v.name;

    std::vector<uint8_t> out;
    // The free function has its own output buffer and is fed the published ciphertext, so its
    // check does not depend on encrypt above.
    ASSERT_TRUE(bitlocker::decrypt_aes_xts(offset, key, fromHex(v.ciphertext), out)) << v.name;
    EXPECT_EQ(toHex(out.data(), out.size()), v.plaintext) << v.name;
  }
}

struct CcmVector {
  std::string key, nonce, payload, adata, ciphertext, tag;
};

// NIST CAVS CCM, VNT256 with 12-byte nonces (Count 50-52).
std::vector<CcmVector> nistVnt256() {
  // The three vectors share this key and differ in nonce, payload and associated data.
  const std::string key = "d6ff67379a2ead2ca87aa4f29536258f9fb9fc2e91b0ed18e7b9f5df332dd1dc";
  return {
      {key, "2f1d0717a822e20c7cd28f0a", "98626ffc6c44f13c964e7fcb7d16e988990d6d063d012d33",
       "d50741d34c8564d92f396b97be782923ff3c855ea9757bde419f632c83997630",
       "50e22db70ac2bab6d6af7059c90d00fbf0fb52eee5eb650e", "08aca7dec636170f481dcb9fefb85c05"},
      {key, "819ecbe71f851743871163cc", "8d164f598ea141082b1069776fccd87baf6a2563cbdbc9d1",
       "48e06c3b2940819e58eb24122a2988c997697347a6e34c21267d76049febdcf8",
       "70fd9d3c7d9e8af610edb3d329f371cf3052d820e79775a9", "32d42f9954f9d35d989a09e4292949fc"},
      {key, "22168c66967d545823ea0b7a", "b28a5bc814e7f71ae94586b58281ff05a71191c92e45db74",
       "7f596bc7a815d103ed9f6dc428b60e72aeadcb9382ccde4ac9f3b61e7e8047fd",
       "30254fe7c249c0125c56c90bad3983c7f852df91fa4e828b", "7522efcd96cd4de4cf41e9b67c708f9f"},
  };
}

TEST(CcmKnownAnswers, NistVectorsEncryptDecryptAndRefuseATamperedTag) {
  for (const auto& v : nistVnt256()) {
    std::vector<uint8_t> cipher, tag, plain;
    // Yields ciphertext and tag separately; each is compared by itself, so a failure shows whether
    // the encryption or the authentication went wrong.
    ASSERT_TRUE(bitlocker::ccm_encrypt_aes(fromHex(v.nonce), fromHex(v.key), fromHex(v.payload), cipher, tag,
                                           fromHex(v.adata)));
    EXPECT_EQ(toHex(cipher.data(), cipher.size()), v.ciphertext);
    EXPECT_EQ(toHex(tag.data(), tag.size()), v.tag);
    ASSERT_TRUE(bitlocker::ccm_decrypt_aes(fromHex(v.tag), fromHex(v.nonce), fromHex(v.key), fromHex(v.ciphertext),
                                           plain, fromHex(v.adata)));
    EXPECT_EQ(toHex(plain.data(), plain.size()), v.payload);

    auto bad = fromHex(v.tag);
    // One flipped bit in the last byte is enough: it catches a comparison that stops before the
    // tag's end.
    bad[15] ^= 1;
    EXPECT_FALSE(bitlocker::ccm_decrypt_aes(bad, fromHex(v.nonce), fromHex(v.key), fromHex(v.ciphertext), plain,
                                            fromHex(v.adata)));
    // `plain` still held the payload of the successful call above, so being empty proves that a
    // refused call clears the output and hands no unauthenticated bytes to its caller.
    EXPECT_TRUE(plain.empty());
  }
  // Sizes other than a 12-byte nonce, 32-byte key and 16-byte tag are refused.
  std::vector<uint8_t> plain;
  const CcmVector v = nistVnt256()[0];
  // Two more digits make the nonce 13 bytes long.
  EXPECT_FALSE(bitlocker::ccm_decrypt_aes(fromHex(v.tag), fromHex(v.nonce + "00"), fromHex(v.key),
                                          fromHex(v.ciphertext), plain));
  // 32 digits are 16 bytes: a valid AES-128 key, but not the length wanted here.
  EXPECT_FALSE(bitlocker::ccm_decrypt_aes(fromHex(v.tag), fromHex(v.nonce), fromHex(v.key.substr(0, 32)),
                                          fromHex(v.ciphertext), plain));
  // An empty ciphertext is refused as well.
  EXPECT_FALSE(bitlocker::ccm_decrypt_aes(fromHex(v.tag), fromHex(v.nonce), fromHex(v.key), {}, plain));
}

TEST(KeyStretch, ProcessorPathAgreesWithThePortableOne) {
  if (!bitlocker::detail::has_sha_instructions()) GTEST_SKIP() << "no SHA instructions on this processor";
  uint8_t initial[32], salt[16];
  for (int i = 0; i < 32; ++i) initial[i] = uint8_t(i * 7 + 1);
  for (int i = 0; i < 16; ++i) salt[i] = uint8_t(0xA0 + i);
  // Each round hashes the result of the one before, so a single wrong round changes the final
  // value. With 0x12345 rounds the counter passes 0xFFFF, which brings its third byte into play.
  for (uint64_t rounds : {1ull, 2ull, 1000ull, 0x12345ull}) {
    uint8_t fast[32], portable[32];
    bitlocker::detail::stretch_rounds(initial, salt, rounds, false, fast);
    // The fourth argument chooses the path: true forces the portable code, false lets the
    // processor's SHA instructions be used.
    bitlocker::detail::stretch_rounds(initial, salt, rounds, true, portable);
    EXPECT_EQ(toHex(fast, 32), toHex(portable, 32)) << rounds;
  }
}

// Two rounds by hand: SHA-256 of the 88-byte record (last hash, initial
// hash, salt, little-endian counter), the counter written before each hash.
TEST(KeyStretch, RoundsHashTheRecordWithTheCounterBeforeEachHash) {
  // The record is 32 + 32 + 16 + 8 = 88 bytes, with the counter at byte 80. Zero initialization
  // matters: the first round starts from an all-zero last hash and counter 0.
  uint8_t initial[32], salt[16], record[88] = {}, expected[32], got[32];
  for (int i = 0; i < 32; ++i) initial[i] = uint8_t(255 - i);
  for (int i = 0; i < 16; ++i) salt[i] = uint8_t(i);
  std::memcpy(record + 32, initial, 32);
  std::memcpy(record + 64, salt, 16);
  utils::sha256(record, sizeof record, expected);
  bitlocker::detail::stretch_rounds(initial, salt, 1, false, got);
  EXPECT_EQ(toHex(got, 32), toHex(expected, 32));
  // For the second round the first result moves into the "last hash" field and the counter becomes
  // 1. Being little-endian, it needs only byte 80 set.
  std::memcpy(record, expected, 32);
  record[80] = 1;
  utils::sha256(record, sizeof record, expected);
  bitlocker::detail::stretch_rounds(initial, salt, 2, false, got);
  EXPECT_EQ(toHex(got, 32), toHex(expected, 32));
}

TEST(SectorCiphers, EveryMethodRoundTripsAndDependsOnTheOffset) {
  std::vector<uint8_t> fvek(64);
  // The bytes differ from one another, so mixing up parts of the key would change the result.
  for (size_t i = 0; i < fvek.size(); ++i) fvek[i] = uint8_t(i * 13 + 5);
  for (uint16_t method = 0x8000; method <= 0x8005; ++method) {
    // Key bytes by method: 16 for 0x8002, 32 for 0x8003 and 0x8004, 64 for 0x8000, 0x8001 and
    // 0x8005. The cipher insists on the exact length, as the refusals at the end show.
    const unsigned length = method == 0x8002 ? 16 : (method == 0x8003 || method == 0x8004) ? 32 : 64;
    const std::vector<uint8_t> key(fvek.begin(), fvek.begin() + length);
    SectorCipher cipher(method, key);
    ASSERT_TRUE(cipher.usable()) << method;
    for (size_t size : {512u, 4096u}) {
      std::vector<uint8_t> original(size), a, b;
      // 251 is prime, so the pattern does not line up with the 16-byte AES blocks or with a
      // 512-byte boundary, and swapped blocks would be noticed.
      for (size_t i = 0; i < size; ++i) original[i] = uint8_t(i % 251);
      a = b = original;
      // Sectors 7 and 8: for 512 bytes the offsets are 3584 and 4096. Equal plaintext must still
      // encrypt differently, or repeated sectors would be recognizable on the disk.
      ASSERT_TRUE(cipher.encrypt(a.data(), size, 7 * size));
      ASSERT_TRUE(cipher.encrypt(b.data(), size, 8 * size));
      EXPECT_NE(a, original) << method;
      EXPECT_NE(a, b) << method << ": the same sector at two offsets";
      ASSERT_TRUE(cipher.decrypt(a.data(), size, 7 * size));
      EXPECT_EQ(a, original) << method << " " << size;
    }
  }
  // Key material that does not fit its method is refused, sector untouched.
  for (auto [method, length] : {std::pair{0x8002, 32}, {0x8004, 64}, {0x8000, 32}, {0x8006, 32}}) {
    // In turn: a key too long for 0x8002, one too long for 0x8004, one too short for 0x8000, and
    // 0x8006, a method beyond the known range. Surplus bytes are refused like missing ones, not
    // ignored.
    SectorCipher cipher(uint16_t(method), std::vector<uint8_t>(fvek.begin(), fvek.begin() + length));
    std::vector<uint8_t> sector(512, 7);
    EXPECT_FALSE(cipher.usable());
    EXPECT_FALSE(cipher.decrypt(sector.data(), sector.size(), 0));
    EXPECT_EQ(sector, std::vector<uint8_t>(512, 7));
  }
}

// The 128-bit Elephant method takes only FVEK bytes 0-15 and 32-47.
TEST(SectorCiphers, Elephant128UsesTheDataAndTweakKeysOnly) {
  std::vector<uint8_t> fvek(64, 0x11), other = fvek;
  // Changes exactly the bytes that must not matter, 16-31 here and 48-63 below.
  for (int i = 16; i < 32; ++i) other[i] = 0xEE;
  for (int i = 48; i < 64; ++i) other[i] = 0xEE;
  std::vector<uint8_t> a(512, 3), b(512, 3);
  SectorCipher(0x8000, fvek).encrypt(a.data(), a.size(), 4096);
  SectorCipher(0x8000, other).encrypt(b.data(), b.size(), 4096);
  EXPECT_EQ(a, b);
  // Byte 40 lies in the part that does count, 32-47, so this one bit must change the result. It
  // also rules out that `a` and `b` agreed merely because nothing was encrypted: then `c` would be
  // equal too.
  other[40] ^= 1;
  std::vector<uint8_t> c(512, 3);
  SectorCipher(0x8000, other).encrypt(c.data(), c.size(), 4096);
  EXPECT_NE(a, c);
}

TEST(SectorCiphers, DiffusersUndoEachOtherWordForWord) {
  for (uint16_t size : {uint16_t(512), uint16_t(4096)}) {
    std::vector<uint32_t> words(size / 4), original;
    // The multiplier is odd, so the products stay distinct after being cut to 32 bits and no two
    // words start out equal.
    for (size_t i = 0; i < words.size(); ++i) words[i] = uint32_t(i * 2654435761u);
    original = words;
    // Input and output are the same memory: the diffusers have to work in place.
    auto* bytes = reinterpret_cast<uint8_t*>(words.data());
    bitlocker::diffuserA_decrypt(bytes, size, words.data());
    bitlocker::diffuserB_decrypt(bytes, size, words.data());
    EXPECT_NE(words, original);
    // Undone in reverse order, B before A, because B was applied last. The check in between makes
    // sure that the first two calls changed something.
    bitlocker::diffuserB_encrypt(bytes, size, words.data());
    bitlocker::diffuserA_encrypt(bytes, size, words.data());
    EXPECT_EQ(words, original);
  }
}

}  // namespace
