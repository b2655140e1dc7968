/*
 * A table of command lines goes through PlainCommandLine::words, and each result must equal either
 * the exact list of arguments or nullopt. Quotes, expansions, operators, tabs, newlines,
 * backslashes, a leading assignment and names the shell handles itself, such as cd, give nullopt
 * for the whole line. Spaces alone separate words, so "  /bin/df   -l " gives two.
 */
#include "FuncLayer/Public/PlainCommandLine.h"

#include <gtest/gtest.h>

namespace {

using Words = std::vector<std::string>;

TEST(PlainCommandLine, SplitsOnlyWhatTheShellWouldRunAsPlainWords) {
  const struct {
    const char* line;
    // nullopt means the line was refused; an empty or blank line expects it too, rather than an
    // empty list.
    std::optional<Words> words;
  } cases[] = {
      {"diskutil info -plist disk2s1", Words{"diskutil", "info", "-plist", "disk2s1"}},
      {"  /bin/df   -l ", Words{"/bin/df", "-l"}},
      {"diskutil apfs listVolumeGroups -plist", Words{"diskutil", "apfs", "listVolumeGroups", "-plist"}},
      {"tool --key=value a,b+c@d:e", Words{"tool", "--key=value", "a,b+c@d:e"}},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"diskutil rename disk2s1 'My Disk'", std::nullopt},
      {"diskutil rename disk2s1 \"x\"", std::nullopt},
      {"echo $HOME", std::nullopt},
      {"ls ~", std::nullopt},
      {"a; b", std::nullopt},
      {"a && b", std::nullopt},
      {"a | b", std::nullopt},
      {"a > out", std::nullopt},
      {"a `b`", std::nullopt},
      {"a *", std::nullopt},
      {"a\tb", std::nullopt},
      {"a\nb", std::nullopt},
      {"a\\ b", std::nullopt},
      {"LANG=C diskutil list", std::nullopt},
      {"echo hello", std::nullopt},
      {"cd /tmp", std::nullopt},
      {"exit 3", std::nullopt},
      {"[ -e x ]", std::nullopt},
      {"true", std::nullopt},
      {"kill 12", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlainCommandLine::words(c.line), c.words) << "line: " << c.line;
  }
}

}  // namespace
