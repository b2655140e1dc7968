/*
 * Checks GUID text conversion, random GUIDs and the CRC-32 against fixed values.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "FuncLayer/LibPartitionTable/CRC32.h"
#include "FuncLayer/LibPartitionTable/GUID.h"

namespace {

using QMX::GUID;

std::string bytesOf(const std::string& text) {
  char b[16];
  GUID::ConvertTo16Bytes(text, b);
  return std::string(b, 16);
}

TEST(GuidTest, TextFormsGiveTheSameBytes) {
  // The first three fields are stored little-endian, so EBD0A0A2 becomes A2 A0 D0 EB, while the
  // last eight bytes keep their text order.
  const std::string expected("\xA2\xA0\xD0\xEB\xE5\xB9\x33\x44\x87\xC0\x68\xB6\xB7\x26\x99\xC7", 16);
  EXPECT_EQ(bytesOf("EBD0A0A2-B9E5-4433-87C0-68B6B72699C7"), expected);
  EXPECT_EQ(bytesOf("EBD0A0A2B9E5443387C068B6B72699C7"), expected);
  EXPECT_EQ(bytesOf("  {ebd0a0a2-b9e5-4433-87c0-68b6b72699c7} "), expected);
  EXPECT_EQ(GUID::ToString(reinterpret_cast<const uint8_t*>(expected.data())),
            "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7");
  // Text that ends early leaves the remaining bytes zero.
  EXPECT_EQ(bytesOf("EBD0A0A2B9E5"), std::string("\xA2\xA0\xD0\xEB\xE5\xB9", 6) + std::string(10, '\0'));
  EXPECT_EQ(GUID::StrToHex("AB", 2), 0);
  // The second argument is an offset into the text: at 2 stands C, while "AB" has ended there and
  // gives 0.
  EXPECT_EQ(GUID::StrToHex("ABC", 2), 0x0C);
}

TEST(GuidTest, RandomGuidsDifferAndAreVersion4) {
  char a[16], b[16];
  GUID::Randomize(a);
  // The word "random" in place of a GUID asks for a random one.
  GUID::ConvertTo16Bytes("random", b);
  EXPECT_NE(std::memcmp(a, b, 16), 0);
  // The version digit sits in byte 7 because the third field is stored low byte first.
  EXPECT_EQ(static_cast<uint8_t>(a[7]) >> 4, 4);
  EXPECT_EQ(static_cast<uint8_t>(b[8]) & 0xC0, 0x80);
}

TEST(Crc32Test, KnownValues) {
  const std::string check = "123456789";
  EXPECT_EQ(CRC32::chksum(reinterpret_cast<const unsigned char*>(check.data()), check.size()), 0xCBF43926u);
  EXPECT_EQ(CRC32::chksum(nullptr, 0), 0u);
}

}  // namespace
