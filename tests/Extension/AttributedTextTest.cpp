/*
 * Pins down how character styles get onto a text and from there into widgets. styledText finds its
 * parts by searching for them, markedText by paired markers, and both give an AttributedString
 * that is read position by position. withFont turns the fonts into a string as long as the text,
 * so expected values line up beneath it. The last two tests put styled text into a QLabel as rich
 * text and into a QTextEdit as character formats.
 */
#include "Extension/AttributedText.h"

#include <QTextDocument>

#include <gtest/gtest.h>

#include "Extension/FontExtension.h"

namespace {

// Fonts need the application: made at first use, inside a test.
#define kBold sfProBoldFont(13)
#define kPlain sfProFont(13)
const QColor kGreen("#00AA00");
const QColor kGrey("#747474");

// The characters of `text` that carry `font`, as a text ("-" elsewhere).
QString withFont(const AttributedString& text, const QFont& font) {
  // A position without a font compares unequal and gives "-" too; the sample texts hold no "-" of
  // their own, so the result stays unambiguous.
  QString out;
  for (qsizetype i = 0; i < text.text().size(); ++i) out += text.fontAt(i) == font ? text.text()[i] : QChar('-');
  return out;
}

TEST(AttributedText, SubstringsAreStyledWhereTheyFirstOccur) {
  // "disk" stands at 0 and again at 13, but only the first is styled.
  AttributedString t = styledText("disk one and disk two", {{"disk", kBold, kGreen}, {"two", kPlain, std::nullopt}});
  EXPECT_EQ(withFont(t, kBold), "disk-----------------");
  EXPECT_EQ(t.colorAt(0), kGreen);
  EXPECT_FALSE(t.colorAt(18));  // the part without a colour
  EXPECT_FALSE(t.fontAt(5));    // outside every part: nothing
  EXPECT_FALSE(t.alignment);

  AttributedString same = styledText("abc", {{"b", kBold, kGreen}, {"b", kPlain, kGrey}});
  EXPECT_EQ(same.fontAt(1), kPlain);  // the later one wins
  EXPECT_EQ(same.colorAt(1), kGrey);
  // An empty or absent part is passed over without stopping the parts after it, so "c" is still
  // styled.
  AttributedString missing = styledText("abc", {{"", kBold, kGreen}, {"x", kBold, kGreen}, {"c", kBold, kGreen}});
  EXPECT_EQ(withFont(missing, kBold), "--c");
}

TEST(AttributedText, MarkerPairsStyleTheirTextAndDisappear) {
  const TextMarker one{"#1", kBold, kGreen};
  struct Case {
    const char* whole;
    const char* shown;
    const char* bold;
  };
  const std::vector<Case> cases = {
      {"Please #1replug the disk#1 now.", "Please replug the disk now.", "-------replug the disk-----"},
      {"#1a#1 and #1b#1", "a and b", "a-----b"},
      {"no markers", "no markers", "----------"},
      {"touching #1#1.", "touching .", "----------"},
      // A lone marker used to be searched for again for ever; it now stays.
      {"lone #1 marker", "lone #1 marker", "--------------"},
      {"#1a#1 then lone #1", "a then lone #1", "a-------------"},
      // A marker inside a value put into the sentence counts as a marker.
      {"Volume #1My#1Disk#1 done", "Volume MyDisk#1 done", "-------My-----------"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.whole);
    AttributedString t = markedText(c.whole, kPlain, kGrey, {one});
    EXPECT_EQ(t.text(), c.shown);
    EXPECT_EQ(withFont(t, kBold), c.bold);
    for (qsizetype i = 0; i < t.text().size(); ++i) {
      // `bold` is indexed by positions in the shown text, so each case must give both the same
      // length.
      EXPECT_EQ(t.colorAt(i), c.bold[i] == '-' ? kGrey : kGreen);
    }
  }
  EXPECT_EQ(markedText("a#b", kPlain, kGrey, {{"", kBold, kGreen}}).text(), "a#b");  // empty marker: nothing
  EXPECT_EQ(markedText("lone #", kPlain, kGrey, {{"#", kBold, kGreen}}).text(), "lone #");
}

TEST(AttributedText, LabelsShowTheRunsAsEscapedRichText) {
  QLabel label;
  setAttributedString(&label, "Erase <b>Data</b> & more?", "<b>Data</b>", kBold, "more", kPlain);
  EXPECT_EQ(label.textFormat(), Qt::RichText);
  // title() gives back the plain characters, although label.text() now holds escaped markup.
  EXPECT_EQ(title(&label), "Erase <b>Data</b> & more?");
  EXPECT_TRUE(label.text().contains("&lt;b&gt;Data&lt;/b&gt;"));
  EXPECT_TRUE(label.text().contains("&amp;"));
  EXPECT_FALSE(label.text().contains("<b>"));
  EXPECT_TRUE(label.alignment() & Qt::AlignRight);

  setAttributedText(&label, "Main", kBold, kGreen, "sub", kPlain, kGrey);
  EXPECT_EQ(title(&label), "Main sub");
  // A plain title also takes the label out of rich text, so its characters are no longer read as
  // markup.
  setTitle(&label, "");
  EXPECT_EQ(title(&label), "");
  EXPECT_EQ(label.textFormat(), Qt::PlainText);
}

TEST(AttributedText, TextViewsTakeTheRunsAsCharacterFormats) {
  QTextEdit view;
  setAttributedString(&view, "Cloned to Backup", "Cloned", "Backup", kPlain, kBold, kGrey, kGreen);
  QTextDocument* doc = view.document();
  EXPECT_EQ(doc->toPlainText(), "Cloned to Backup");
  QTextCursor at(doc);
  // charFormat() describes the character before the cursor, so position 10, just ahead of the "B",
  // would still report the space.
  at.setPosition(12);  // inside "Backup"
  EXPECT_EQ(at.charFormat().foreground().color(), kGreen);
  EXPECT_EQ(at.charFormat().font().weight(), QFont::Bold);
  setAttributedString(&view, kBold, "Done", kGreen);
  EXPECT_EQ(doc->toPlainText(), "Done");
}

}  // namespace
