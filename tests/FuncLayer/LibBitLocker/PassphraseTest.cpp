// What a user types: the password and recovery-password checks, the UTF-16
// form of passwords in any language, recovery passwords to and from their
// 16-byte form, and the small text helpers they use.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "BitLockerFixtures.h"
#include "FuncLayer/LibBitLocker/crypto/KeyStretch.h"
#include "FuncLayer/LibBitLocker/crypto/PassphraseKeys.h"
#include "FuncLayer/LibBitLocker/crypto/Random.h"
#include "FuncLayer/LibBitLocker/utils/Utils.h"

namespace {

using vctest::bitlocker::toHex;

// The limits, 8 to 48, count decoded characters and not bytes: five Chinese characters take 15
// bytes, which would pass a byte count, yet they are refused. The text must also decode as strict
// UTF-8, whatever its length.
TEST(Passwords, LengthIsCountedInCharactersOfValidUtf8) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"1234567", false},
      {"12345678", true},
      {"123456789012345678901234567890123456789012345678", true},   // 48
      {"1234567890123456789012345678901234567890123456789", false},  // 49
      {"\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C" "12", true},  // "пароль12": 8 characters, 14 bytes
      {"\xE5\xAF\x86\xE7\xA0\x81\xE5\xAF\x86\xE7\xA0\x81\xE5\xAF\x86", false},  // 5 characters, 15 bytes
      {"abcdefg\xFF", false},                                         // not UTF-8
      {"abcdefg\xC0\xAF", false},                                     // an overlong "/"
      {"abcdefg\xED\xA0\x80", false},                                 // a lone surrogate
  };
  // The checker returns a string, not a flag: empty means refused, and a null pointer gets the
  // same answer.
  for (const auto& c : cases) EXPECT_EQ(!utils::passphrase_valid(c.text).empty(), c.valid) << c.text;
  EXPECT_TRUE(utils::passphrase_valid(nullptr).empty());
}

TEST(Passwords, AreHashedInTheirUtf16Form) {
  // One character of each UTF-8 length, 1 to 4 bytes. The last lies above U+FFFF, so it becomes
  // the surrogate pair D83D DD11 and the result has five units.
  EXPECT_EQ(utils::string2u16string("a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x94\x91"), u"a\u00e4\u20ac\U0001F511");
  EXPECT_TRUE(utils::string2u16string("\xF4\x90\x80\x80").empty());  // past U+10FFFF

  // "pässwörd1" typed as UTF-8 derives the key of its UTF-16LE units.
  const std::u16string units = u"p\u00e4ssw\u00f6rd1";
  std::string le;
  // Low byte first, written out by hand so that the bytes do not depend on the host's order:
  // U+00F6 gives F6 00.
  for (char16_t u : units) le += {char(u & 0xFF), char(u >> 8)};
  uint8_t salt[16] = {1, 2, 3, 4}, hash[32], expected[32], key[32] = {};
  utils::sha256(reinterpret_cast<const uint8_t*>(le.data()), le.size(), hash);
  // The expected key is built step by step, one SHA-256 over the units and then the stretch. Both
  // sides must use the same salt, or the keys could not match.
  bitlocker::stretch_key(hash, sizeof hash, salt, expected);
  bitlocker::ccmkey_from_user_pwd("p\xC3\xA4ssw\xC3\xB6rd1", salt, key);
  EXPECT_EQ(toHex(key, 32), toHex(expected, 32));

  // An empty password must leave the output buffer alone; the 9 is a marker that a written key
  // would replace.
  uint8_t untouched[32] = {9};
  bitlocker::ccmkey_from_user_pwd("", salt, untouched);
  EXPECT_EQ(untouched[0], 9);
}

TEST(RecoveryPasswords, FormAndCheckDigits) {
  const std::string zeros = "000000-000000-000000-000000-000000-000000-000000-000000";
  struct Case {
    std::string text;
    bool valid;
  };
  // Each group is a 16-bit value times 11, so eight groups carry 16 bytes. The blank case and the
  // 5-and-7 case keep the full 55 characters, so a length check alone would let them through.
  const Case cases[] = {
      {zeros, true},
      {"720885-000000-000000-000000-000000-000000-000000-000000", true},   // 65535 x 11
      {"720896-000000-000000-000000-000000-000000-000000-000000", false},  // 65536 x 11
      {"000011-000000-000000-000000-000000-000000-000000-000000", true},
      {"000012-000000-000000-000000-000000-000000-000000-000000", false},  // not a multiple of 11
      {" 00011-000000-000000-000000-000000-000000-000000-000000", false},  // a blank the digits skip
      {"000000-000000-000000-000000-000000-000000-000000", false},         // seven groups
      {zeros + "-000000", false},                                          // nine groups
      {"00000-0000000-000000-000000-000000-000000-000000-000000", false},  // groups of 5 and 7
      {vctest::bitlocker::fixture("bitlk-aes-xts-128").recovery, true},
  };
  for (const auto& c : cases) EXPECT_EQ(bitlocker::check_recovery_passphrase(c.text), c.valid) << c.text;
  // Accepted text comes back unchanged and refused text comes back empty. The length must be
  // exactly 55: 48 digits and 7 hyphens.
  EXPECT_EQ(utils::recovery_passphrase_valid(zeros.c_str()), zeros);
  EXPECT_TRUE(utils::recovery_passphrase_valid(zeros.substr(1).c_str()).empty());   // 54 characters
  EXPECT_TRUE(utils::recovery_passphrase_valid((zeros + "0").c_str()).empty());     // 56 characters
  EXPECT_TRUE(utils::recovery_passphrase_valid(nullptr).empty());
}

TEST(RecoveryPasswords, TextAndShortKeyConvertBothWays) {
  const uint8_t zero[16] = {};
  EXPECT_EQ(bitlocker::recovery_passphrase_from_short(zero),
            "000000-000000-000000-000000-000000-000000-000000-000000");
  const std::string text = vctest::bitlocker::fixture("bitlk-aes-cbc-128").recovery;
  uint8_t salt[16] = {}, key[32], shortKey[16];
  // The call fills both key and shortKey, but the round trip compares only shortKey, the 16-byte
  // form the text is rebuilt from.
  bitlocker::ccmkey_from_rp(text, salt, key, shortKey);
  EXPECT_EQ(bitlocker::recovery_passphrase_from_short(shortKey), text);

  // A set drops duplicates, so 50 entries after 50 rounds mean that no password came twice.
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string fresh = bitlocker::generate_recovery_passphrase();
    EXPECT_EQ(fresh.size(), 55u);
    EXPECT_TRUE(bitlocker::check_recovery_passphrase(fresh)) << fresh;
    seen.insert(fresh);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(EngineUtils, GuidAlignCrcAndSplit) {
  // The first three GUID fields are stored little-endian, so 3B D6 67 49 prints as 4967D63B; the
  // last eight bytes print in stored order.
  const uint8_t guid[16] = {0x3B, 0xD6, 0x67, 0x49, 0x29, 0x2E, 0xD8, 0x4A,
                            0x83, 0x99, 0xF6, 0xA3, 0x39, 0xE3, 0xD0, 0x01};
  EXPECT_EQ(utils::from_guid(guid), "4967D63B-2E29-4AD8-8399-F6A339E3D001");
  uint8_t back[16];
  // Lower-case digits are accepted here, though from_guid writes capitals. The two refusals below
  // are one digit short and have a plus sign in place of a hyphen.
  ASSERT_TRUE(utils::to_guid("4967d63b-2e29-4ad8-8399-f6a339e3d001", back));
  EXPECT_EQ(toHex(back, 16), toHex(guid, 16));
  EXPECT_FALSE(utils::to_guid("4967D63B-2E29-4AD8-8399-F6A339E3D00", back));
  EXPECT_FALSE(utils::to_guid("4967D63B+2E29-4AD8-8399-F6A339E3D001", back));

  EXPECT_EQ(utils::alignup2(100, 16), 112u);
  EXPECT_EQ(utils::alignup2(112, 16), 112u);
  // 24 is not a power of two, so rounding with a bit mask would give 104 here instead of 120.
  EXPECT_EQ(utils::alignup2(100, 24), 120u);
  EXPECT_EQ(utils::crc32(reinterpret_cast<const uint8_t*>("123456789"), 9), 0xCBF43926u);

  // Adjacent separators keep the empty piece between them, so two hyphens give three pieces.
  EXPECT_EQ(utils::strings::split("a--b", '-'), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(utils::strings::split("ab", '-'), (std::vector<std::string>{"ab"}));
  EXPECT_EQ(utils::strings::join({"a", "b", "c"}, "-"), "a-b-c");
  EXPECT_EQ(utils::strings::join({}, "-"), "");
}

}  // namespace
