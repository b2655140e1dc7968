#include "FuncLayer/Public/Utf8Text.h"

#include <gtest/gtest.h>

namespace {

// A FAT long name is UTF-16 as the volume stores it, paired or not; shown,
// it is UTF-8 that every check of it accepts.
TEST(Utf8Text, UnitsOfAVolumeBecomeValidUtf8) {
  const std::pair<std::u16string, std::string> cases[] = {
      {u"EFI", "EFI"},
      {u"Schriften f\u00FCr \u00DC", "Schriften f\xC3\xBCr \xC3\x9C"},
      {u"\u65E5\u672C", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {u"\xD83D\xDE00!", "\xF0\x9F\x98\x80!"},    // a pair
      {u"a\xD800" u"b", "a\xEF\xBF\xBD" "b"},      // a high surrogate alone
      {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // a low one first, a high one last
  };
  for (const auto& [units, text] : cases) {
    EXPECT_EQ(Utf8Text::fromUtf16(units), text);
    EXPECT_TRUE(Utf8Text::isValid(Utf8Text::fromUtf16(units)));
  }
}

}  // namespace
