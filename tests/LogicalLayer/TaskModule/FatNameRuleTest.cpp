// The FAT volume-name rule and when the rename and the erase apply it.
#include "LogicalLayer/TaskModule/FatNameRule.h"

#include <gtest/gtest.h>

namespace {

TEST(FatNameRuleTest, UpperCasesDropsDotsAndCuts) {
  struct Case {
    const char* name;
    std::optional<std::string> result;
  } cases[] = {
      {"my.disk", "MYDISK"},
      {"abcdefghijklmn", "ABCDEFGHIJK"},  // fourteen letters: the first 11
      {"Stick2024", "STICK2024"},
      {"...", ""},
      {"", ""},
      {"my disk", std::nullopt},
      {"caf\xc3\xa9", std::nullopt},  // an accented letter
      {"\xc4\xb1", std::nullopt},     // a dotless i, which other rules would turn into I
      {"data_1", std::nullopt},
      {"x-y", std::nullopt},
      {"'; rm -rf", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(FatNameRule::Apply(c.name), c.result) << c.name;
}

TEST(FatNameRuleTest, WhichFileSystemsTakeTheRule) {
  EXPECT_TRUE(FatNameRule::AppliesToCurrentFileSystem("MS-DOS (FAT32)"));
  EXPECT_TRUE(FatNameRule::AppliesToCurrentFileSystem("ms-dos (fat16)"));
  EXPECT_TRUE(FatNameRule::AppliesToCurrentFileSystem("Windows (FAT)"));
  EXPECT_FALSE(FatNameRule::AppliesToCurrentFileSystem("ExFAT"));
  EXPECT_FALSE(FatNameRule::AppliesToCurrentFileSystem("FAT32"));  // the rename reads the user-visible name
  EXPECT_TRUE(FatNameRule::AppliesToPersonality("MS-DOS FAT32"));
  EXPECT_TRUE(FatNameRule::AppliesToPersonality("fat32"));
  EXPECT_TRUE(FatNameRule::AppliesToPersonality("MS-DOS FAT16"));
  EXPECT_FALSE(FatNameRule::AppliesToPersonality("ExFAT"));
  EXPECT_FALSE(FatNameRule::AppliesToPersonality("APFS"));
}

}  // namespace
