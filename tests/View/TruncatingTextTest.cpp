/*
 * Checks how text is shortened to a width, from the plain functions up to the widgets that use
 * them. The first tests call truncateText with a made-up measure and wrapWithEllipsis with real
 * font metrics. The later ones set a font, a size and a text on a field or view, then compare the
 * shown string with the whole one, which the tool tip keeps. Font and size have to be set before
 * the text where the result of that call is read at once.
 */
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include "Extension/FontExtension.h"
#include "Tools/TextHelper.h"
#include "View/CanTruncatedTextField.h"
#include "View/StaticTextViews.h"
#include "View/TextTruncation.h"

namespace {

// One QChar long, so under perChar the ellipsis costs one point like a letter.
const QString kEll(QChar(0x2026));

// One point per character, so widths are easy to read.
double perChar(const QString& t) { return double(t.size()); }

// The ellipsis counts towards the width: at 5 points "abcdef" keeps four letters plus "…", at 2 it
// keeps one. The flag decides what is returned when not even the ellipsis fits.
TEST(TextTruncation, TheEllipsisReplacesTheEndAtTheLongestFittingLength) {
  struct Case {
    const char* text;
    double width;
    bool whole;
    QString want;
  };
  const std::vector<Case> cases = {
      {"abcdef", 6, true, "abcdef"},             // exactly as wide: whole
      {"abcdef", 5, true, "abcd" + kEll},
      {"abcdef", 2, true, "a" + kEll},
      {"abcdef", 1, true, kEll},
      {"abcdef", 0, true, "abcdef"},             // nothing fits: the label keeps it whole
      {"abcdef", 0, false, kEll},                // the text view shows "…" alone
      {"", 0, false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(truncateText(QString::fromUtf8(c.text), c.width, perChar, c.whole), c.want)
        << c.text << " in " << c.width;
  }
}

TEST(TextTruncation, AnEmojiOrACombinedLetterGoesWhole) {
  // The family takes six QChars for three emoji and two for the joiners, so with "ab" the size is
  // 10 and the limit 9. Cutting by QChar would leave six of those eight units before the ellipsis;
  // cutting by character leaves "ab…".
  const QString family = QString::fromUtf8("ab\U0001F468\u200D\U0001F469\u200D\U0001F467");  // one grapheme
  // The accent is a QChar of its own: size 4, limit 3, and "ab…" is exactly 3 wide.
  const QString accent = QString::fromUtf8("abe\u0301");
  // One step removes the whole last character, never a part of it.
  EXPECT_EQ(truncateText(family, family.size() - 1, perChar, true), "ab" + kEll);
  EXPECT_EQ(truncateText(accent, accent.size() - 1, perChar, true), "ab" + kEll);
}

// A reason on a failure step: lines of the width, broken at spaces or inside
// a long path, at most `maxLines` of them, the last cut with "…" when more was left.
TEST(TextTruncation, WrappedLinesFitTheWidthAndTheLastIsCutWhenTooMany) {
  const QFont font = sfProFont(12);
  const QFontMetricsF metrics(font);
  const QString path = QStringLiteral("/tmp/a-long-build-folder/with/many/levels/below/it/bin/macsim");
  // `cut` is the expected answer to whether text was left out, not whether it was broken into
  // lines.
  struct Case {
    QString text;
    double width;
    int maxLines;
    bool cut;
  };
  const std::vector<Case> cases = {
      {QStringLiteral("short"), 200, 3, false},
      {QString(), 200, 3, false},
      {QStringLiteral("Refused to run ") + path + QStringLiteral(" as root: ") + path + QStringLiteral(" is a folder"),
       200, 6, false},
      {path + path + path, 120, 2, true},  // no space at all: broken inside, then cut
      {QStringLiteral("one two three four five six seven eight nine ten"), 60, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // Starts as the opposite of the expected value, so the check fails if the function leaves it
    // unwritten.
    bool cut = !c.cut;
    const QString shown = wrapWithEllipsis(c.text, c.width, font, c.maxLines, &cut);
    EXPECT_EQ(cut, c.cut);
    const QStringList lines = shown.split(QLatin1Char('\n'));
    EXPECT_LE(lines.size(), c.maxLines);
    // The half point allows for rounding when the pieces are measured again.
    for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), c.width + 0.5) << line.toStdString();
    if (c.cut) {
      EXPECT_TRUE(lines.back().endsWith(kEll));
    } else {
      // Wrapping may turn a space into a line break or put a break inside a path, so both are
      // removed from each side. What remains must be equal, which shows that no other character
      // was lost.
      EXPECT_EQ(QString(shown).remove(QLatin1Char('\n')).remove(QLatin1Char(' ')), QString(c.text).remove(QLatin1Char(' ')));
    }
  }
}

TEST(CanTruncatedTextField, ShortensToItsWidthAndKeepsTheWholeTextInItsToolTip) {
  CanTruncatedTextField field;
  field.setCustomFont(sfProFont(13));
  field.show();  // so that resizing reaches it at once
  const QString text = QStringLiteral("External Photos Drive 2024");
  double full = TextHelper::widthOfString(text, sfProFont(13));
  // Resizing takes whole pixels. At this width the text still counts as fitting, and one pixel
  // less below brings in the ellipsis.
  field.resize(int(full), 20);
  field.setTextWithEllipsis(text);
  EXPECT_EQ(field.text(), text) << "as wide as the text: whole";
  field.resize(int(full) - 1, 20);
  EXPECT_TRUE(field.text().endsWith(kEll));
  EXPECT_LE(TextHelper::widthOfString(field.text(), sfProFont(13)), full - 1);
  // chopped(1) takes off the ellipsis; the rest has to be an unchanged beginning of the text.
  EXPECT_TRUE(text.startsWith(field.text().chopped(1)));
  EXPECT_EQ(field.toolTip(), text);
  // No new text is set here: the resize alone must fit again from the whole text, not from the
  // shortened one on show.
  field.resize(400, 20);
  EXPECT_EQ(field.text(), text) << "grown, it shows the whole text again";
  field.resize(60, 20);
  // With the tool tip emptied, the next resize has to shorten the text given to setText and not
  // bring back the earlier "External…" one. One pixel of change is enough to cause it.
  field.setText(QStringLiteral("Set directly, without a tool tip of its own"));
  field.setToolTip(QString());
  field.resize(61, 20);
  EXPECT_TRUE(field.text().startsWith(QStringLiteral("Set")));
  EXPECT_TRUE(field.text().endsWith(kEll));

  field.resize(0, 20);
  field.setTextWithEllipsis(text);
  EXPECT_EQ(field.text(), text) << "nothing fits: whole, clipped";
  // Without a custom font the text stays whole even at 30 pixels, where it would not fit.
  field.setCustomFont(std::nullopt);
  field.resize(30, 20);
  field.setTextWithEllipsis(text);
  EXPECT_EQ(field.text(), text) << "no custom font: no shortening";
}

TEST(CanTruncatedTextField, ShowsMarkupAsPlainText) {
  CanTruncatedTextField field;
  field.resize(300, 20);
  field.setTextWithEllipsis(QStringLiteral("<b>Disk</b>"));
  // Plain text format makes the tags show as characters; a volume name with markup in it must not
  // change the label's look.
  EXPECT_EQ(field.textFormat(), Qt::PlainText);
}

TEST(CanTruncatedTextView, ShortensWithExactWidthsAndShowsTheEllipsisAloneWhenNothingFits) {
  CanTruncatedTextView view;
  view.resize(60, 20);
  view.setCustomFont(sfProFont(13));
  const QString text = QStringLiteral("Untitled volume number two");
  view.setTextWithEllipsis(text);
  EXPECT_TRUE(view.string().endsWith(kEll));
  EXPECT_LE(QFontMetricsF(sfProFont(13)).horizontalAdvance(view.string()), 60);
  EXPECT_EQ(view.toolTip(), text);
  // Here the view differs from the field: at width 0 it shows the ellipsis and not the whole text.
  // The text is set again after each resize in this test, so the result does not depend on the
  // view reacting to the resize.
  view.resize(0, 20);
  view.setTextWithEllipsis(text);
  EXPECT_EQ(view.string(), kEll);
  view.resize(60, 20);
  view.setCustomFont(std::nullopt);
  view.setTextWithEllipsis(text);
  EXPECT_EQ(view.string(), text);
}

TEST(NotScrollTextView, ItsTextIsItsToolTip) {
  NotScrollTextView view;
  view.setString(QStringLiteral("Body text"));
  EXPECT_EQ(view.toolTip(), "Body text");
  // An empty text must also empty the tool tip, or the old body would still pop up.
  view.setString(QString());
  EXPECT_TRUE(view.toolTip().isEmpty());
  EXPECT_TRUE(view.isReadOnly());
  EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

}  // namespace
