/*
 * Checks that textFitFindings reports the controls of a window whose text does not fit, and what
 * each finding says. Every kind of control is built once with ample room and once with too little,
 * and the findings are compared as short strings. A second test separates text a control shortens
 * itself from text that is cut, and leaves out controls that cannot be seen.
 */
#include "TextFit.h"

#include <QCheckBox>
#include <QLabel>

#include <gtest/gtest.h>

#include "Extension/FontExtension.h"
#include "View/CanTruncatedTextField.h"
#include "View/HighLightButton.h"

namespace {

// Joins the findings into one string, such as "cut:Schwellenwert überschritten", with commas
// between several. No findings give an empty string, which is what a roomy window must yield.
QString kindsOf(QWidget& top) {
  QStringList kinds;
  for (const TextFitFinding& f : textFitFindings(top)) kinds << f.kind + QLatin1Char(':') + f.text;
  return kinds.join(QLatin1Char(','));
}

// Each control in a room that holds its text, and in one that does not.
TEST(TextFit, FindsTextsWiderOrTallerThanTheirControl) {
  const QString text = QStringLiteral("Schwellenwert überschritten");
  const struct {
    const char* what;
    std::function<QWidget*(QWidget*, int width, int height)> make;
  } controls[] = {
      {"label", [&](QWidget* p, int w, int h) {
         // The parent window owns the control, so nothing has to be deleted; this holds for every
         // maker in the table.
         auto* l = new QLabel(text, p);
         l->setGeometry(0, 0, w, h);
         return l;
       }},
      {"wrapping label", [&](QWidget* p, int w, int h) {
         auto* l = new QLabel(text + QStringLiteral(" und noch mehr Text"), p);
         l->setWordWrap(true);
         // Half the width and twice the height force the text onto several lines, so the height is
         // put to the test as well.
         l->setGeometry(0, 0, w / 2, h * 2);
         return l;
       }},
      {"rich label", [&](QWidget* p, int w, int h) {
         auto* l = new QLabel(QStringLiteral("<b>") + text + QStringLiteral("</b>"), p);
         l->setGeometry(0, 0, w + 12, h);
         return l;
       }},
      {"flat button", [&](QWidget* p, int w, int h) {
         auto* b = new HighLightButton(p);
         applyPrimaryStyle(b, sfProMediumFont(13));
         b->setCustomTitle(text);
         b->setGeometry(0, 0, w + 10, h + 10);
         return b;
       }},
      {"check box", [&](QWidget* p, int w, int h) {
         auto* b = new QCheckBox(text, p);
         b->setGeometry(0, 0, w + 30, h);
         return b;
       }},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.what);
    QWidget roomy, narrow;
    roomy.resize(600, 200);
    narrow.resize(600, 200);
    // Measured from the default font, so the rooms follow the machine's fonts. If the text takes
    // 200 pixels, width is 240, the roomy control gets 480 and the narrow one 80.
    const int width = QFontMetrics(QFont()).horizontalAdvance(text) + 40;
    c.make(&roomy, width * 2, 40);
    c.make(&narrow, width / 3, 12);
    EXPECT_EQ(kindsOf(roomy), QString());
    // Only the start is compared, since the text after it differs between the controls.
    EXPECT_TRUE(kindsOf(narrow).startsWith(QStringLiteral("cut:"))) << kindsOf(narrow).toStdString();
  }
}

TEST(TextFit, ALabelThatShortensItsTextIsElidedNotCut) {
  QWidget top;
  top.resize(400, 100);
  auto* field = new CanTruncatedTextField(&top);
  field->setCustomFont(sfProFont(13));
  field->setGeometry(0, 0, 80, 20);
  field->setTextWithEllipsis(QStringLiteral("Geschriebene Daten gesamt"));
  auto* hidden = new QLabel(QStringLiteral("A text far too long for a label only ten pixels wide"), &top);
  hidden->setGeometry(0, 40, 10, 20);
  hidden->hide();
  auto* outside = new QLabel(QStringLiteral("A text far too long for a label only ten pixels wide"), &top);
  // Starts at x = 500 in a window 400 wide, so it lies wholly beyond the right edge.
  outside->setGeometry(500, 40, 10, 20);
  const std::vector<TextFitFinding> found = textFitFindings(top);
  ASSERT_EQ(found.size(), 1u) << "hidden controls and those outside the window are not seen";
  EXPECT_EQ(found[0].kind, "elided");
  // The finding carries the full text that was set, not the shortened one on screen.
  EXPECT_EQ(found[0].text, "Geschriebene Daten gesamt");
  EXPECT_EQ(found[0].control, "CanTruncatedTextField@0,0 80x20");
}

}  // namespace
