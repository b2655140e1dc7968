/*
 * Tables of inputs and results for the string helpers: stripping and trimming white space, judging
 * e-mail addresses and taking the format out of a disk's description.
 */
#include "Extension/StringExtension.h"

#include <gtest/gtest.h>

namespace {

TEST(StringExtension, RemovingWhitespacesDropsSpacesColonsQuotesAndLineBreaksOnly) {
  EXPECT_EQ(removingWhitespaces(" :\"\n\t\r"), "");
  EXPECT_EQ(removingWhitespaces("a b:c\"d\ne\tf\rg-h.1"), "abcdefg-h.1");
}

TEST(StringExtension, TrimmingKeepsInnerWhiteSpace) {
  EXPECT_EQ(trimmingWhitespaces(" \n\t "), "");
  EXPECT_EQ(trimmingWhitespaces("\n a  b \r\n"), "a  b");
}

TEST(StringExtension, EmailAddresses) {
  // The last part of the domain needs at least two letters. Nothing is trimmed first, so outer
  // spaces fail, and so does a final line break, which a pattern ending in a plain $ could let
  // through.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"ann@example.de", true},         {"a.b_c%d+e-f@x-y.example.museum", true},
      {" ann@example.de", false},       {"ann@example.de ", false},
      {"ann@example.d", false},         {"ann@example.d3", false},
      {"ann@example.de\n", false},      {"annexample.de", false},
      {"ann@@example.de", false},       {"", false},
  };
  for (auto [text, valid] : cases) EXPECT_EQ(isValidEmail(QString::fromUtf8(text)), valid) << text;
}

TEST(StringExtension, FormatDiskFormatTakesWhatStandsBetweenTheFirstParentheses) {
  // The part runs from the first "(" to the first ")" after it, hence "a (b" for the nested name;
  // without such a pair the whole name comes back.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"MS-DOS (FAT32)", "FAT32"},
      {"Mac OS Extended (Journaled)", "Journaled"},
      {"ExFAT", "ExFAT"},
      {"Broken (open", "Broken (open"},
      {"Nested (a (b) c)", "a (b"},
      {"Empty ()", ""},
      {"Backwards ) (", "Backwards ) ("},
  };
  for (auto [name, part] : cases) EXPECT_EQ(formatDiskFormat(QString::fromUtf8(name)), QString::fromUtf8(part)) << name;
}

}  // namespace
