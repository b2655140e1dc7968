// What the worker of an administrator's command writes reaches the
// administrator's terminal only as text it shows: nothing that drives the
// terminal (an escape sequence could retitle it, move the cursor over what
// was said, or, on some terminals, type for the administrator).
#include <gtest/gtest.h>

#include <string>

#include "core/WorkerOutput.h"

namespace {

using macsim::WorkerOutput;

TEST(WorkerOutput, OnlyShowableTextReachesTheTerminal) {
  struct Case {
    const char* what;
    std::string bytes, shown;
  };
  const Case cases[] = {
      {"plain lines and tabs", "macsim: cannot lock\n\tdisk7\n", "macsim: cannot lock\n\tdisk7\n"},
      {"UTF-8 text", "\"Fotos \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xB7\" ejected.\n",
       "\"Fotos \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xB7\" ejected.\n"},
      {"an escape sequence", "a\x1b]0;pwned\x07z", "a?]0;pwned?z"},
      {"a carriage return and a backspace", "ok\r\bno", "ok??no"},
      {"DEL", "a\x7f", "a?"},
      {"a C1 control (CSI)", "a\xC2\x9B" "31mb", "a??31mb"},
      {"a character past C1", "\xC2\xA0", "\xC2\xA0"},
      {"a lone continuation byte", "a\x80z", "a?z"},
      {"an overlong form", "\xC0\xAF\xE0\x80\xAF", "?????"},
      {"a surrogate", "\xED\xA0\x80", "???"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "????"},
      {"a lead byte cut short by ASCII", "\xE2\x82z", "??z"},
  };
  for (const Case& c : cases) {
    std::string pending;
    EXPECT_EQ(WorkerOutput::shown(pending, c.bytes, true), c.shown) << c.what;
    EXPECT_TRUE(pending.empty()) << c.what;
  }
}

TEST(WorkerOutput, ACharacterSplitBetweenReadsIsShownWhole) {
  std::string pending;
  EXPECT_EQ(WorkerOutput::shown(pending, "caf\xC3"), "caf");
  EXPECT_EQ(WorkerOutput::shown(pending, "\xA9 \xF0\x9F"), "\xC3\xA9 ");
  EXPECT_EQ(WorkerOutput::shown(pending, "\x93"), "");
  EXPECT_EQ(WorkerOutput::shown(pending, "\xB7\n"), "\xF0\x9F\x93\xB7\n");
  // The stream ended in the middle of one: it shows as such.
  EXPECT_EQ(WorkerOutput::shown(pending, "\xE2\x82"), "");
  EXPECT_EQ(WorkerOutput::shown(pending, "", true), "??");
}

}  // namespace
