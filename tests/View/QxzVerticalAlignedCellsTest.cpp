/*
 * Checks how text is placed at the top, centre or bottom of a taller rectangle, first through the
 * function that does the arithmetic and then through the text field cells.
 */
#include "View/QxzVerticalAlignedCells.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include "Kit/ApplicationLook.h"
#include "Kit/TextField.h"

namespace {

TEST(VerticallyAlignedRect, MovesByNoneHalfOrAllOfTheSpareHeightAndNeverChangesXOrWidth) {
  const QRectF platform(2, 0, 100, 30);
  // With 30 of height and 20 of text, 10 is spare: top moves the text by 0, center by 5 and bottom
  // by 10.
  struct Case {
    CellVerticalAlignment alignment;
    double content;
    QRectF expected;
  } cases[] = {
      {CellVerticalAlignment::top, 20, {2, 0, 100, 20}},
      {CellVerticalAlignment::center, 20, {2, 5, 100, 20}},
      {CellVerticalAlignment::bottom, 20, {2, 10, 100, 20}},
      // No spare height, or text higher than the rectangle: as the platform gave it.
      {CellVerticalAlignment::center, 30, platform},
      {CellVerticalAlignment::bottom, 45, platform},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(verticallyAlignedRect(platform, c.content, c.alignment), c.expected);
  }
}

TEST(QxzVerticalCenterTextFieldCell, CentresOneLineInATallField) {
  vc::kit::TextField field;
  field.setFont(vc::kit::ApplicationLook::font(13));
  field.setStringValue(QStringLiteral("Macintosh HD"));
  field.setCell(std::make_unique<QxzVerticalCenterTextFieldCell>());
  QRectF bounds(0, 0, 200, 40);
  // The line height is rounded up to a whole unit, matching the height the cell is expected to
  // reserve.
  double line = std::ceil(QFontMetricsF(field.font()).height());
  QRectF r = field.cell().drawingRect(bounds);
  EXPECT_DOUBLE_EQ(r.height(), line);
  EXPECT_DOUBLE_EQ(r.top(), (40 - line) / 2);
  EXPECT_DOUBLE_EQ(r.left(), vc::kit::TextFieldCell::kPadding);
  EXPECT_EQ(field.stringValue(), QStringLiteral("Macintosh HD"));  // kept across the change of cell

  QxzVerticalBottomTextFieldCell bottom(QStringLiteral("x"));
  // This cell belongs to no field, so it is given the font directly.
  bottom.font = field.font();
  EXPECT_DOUBLE_EQ(bottom.drawingRect(bounds).bottom(), 40);
}

}  // namespace
