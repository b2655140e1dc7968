/*
 * Checks the quoting twice: against exact text, and by letting /bin/sh read the quoted form and
 * report how many arguments it saw and what the first one was.
 */
#include "FuncLayer/Public/TwkShellQuote.h"

#include <gtest/gtest.h>

#include "FuncLayer/Public/TwkShellRun.h"

namespace {

TEST(TwkShellQuoteTest, PlainWordsKeepTheirFormAndNamesTheirQuotes) {
  EXPECT_EQ(TwkShellQuote::quoted("My Disk"), "'My Disk'");
  // Nothing can be escaped inside single quotes, so the quotes are closed, an escaped one is added
  // and they are opened again.
  EXPECT_EQ(TwkShellQuote::quoted("a'b"), "'a'\\''b'");
  EXPECT_EQ(TwkShellQuote::word("JHFS+"), "JHFS+");
  EXPECT_EQ(TwkShellQuote::word("%noformat%"), "%noformat%");
  EXPECT_EQ(TwkShellQuote::word("MS-DOS FAT16"), "'MS-DOS FAT16'");
  EXPECT_EQ(TwkShellQuote::word(""), "''");
}

// The shell itself is the judge: every text must come back as one argument, unchanged.
TEST(TwkShellQuoteTest, TheShellReadsBackExactlyOneArgument) {
  const std::string texts[] = {"plain",          "My Disk",         "a'b; touch /tmp/pwned", "''",
                               "$(reboot)",      "`id`",            "back\\slash",           "tab\tand\nline",
                               "*",              "~",               "-n",                    "Ünïcödé 名前",
                               "\"double\" quote", "semi;colon&amp|pipe", "",                 "!history"};
  for (const std::string& text : texts) {
    for (const std::string& form : {TwkShellQuote::quoted(text), TwkShellQuote::word(text)}) {
      // The count tells an empty argument, "1|", from a missing one, "0|". The -- keeps -n from
      // being taken as an option of set.
      const auto echoed =
          TwkShellRun::executeCommand("/bin/sh", {"-c", "set -- " + form + "; printf '%s|%s' \"$#\" \"$1\""});
      EXPECT_EQ(echoed, "1|" + text) << form;
    }
  }
}

}  // namespace
