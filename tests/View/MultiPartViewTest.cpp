/*
 * Checks how a bar is divided into parts in proportion to 64-bit sizes, how the parts are painted,
 * and which part a double click reports. The static partSpans() gives the geometry and partAt()
 * looks up a position in it, so both can be tested without a widget. A last test covers a plain
 * rounded panel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Kit/Simulate.h"
#include "View/MultiPartView.h"
#include "uisupport/Pixels.h"

namespace {

using vctest::colorAt;
using vctest::renderWidget;

TEST(MultiPartView, WidthsForATableOfDisks) {
  struct Case {
    const char* disk;
    std::vector<std::int64_t> values;
    double width;
    std::vector<double> widths;  // empty: an empty bar
  };
  const std::int64_t tb = 1'000'000'000'000;
  std::vector<std::int64_t> tiny(1000, 4096);
  tiny.push_back(2 * tb);
  // Each width is the value's share of the total: {1, 3} over 200 gives 50 for each unit, so 50
  // and 150. A zero among other values keeps a span of width 0, while a total of zero gives no
  // spans at all. The sum of the two largest values does not fit in 64 bits, yet they must still
  // split the bar evenly.
  const std::vector<Case> cases = {
      {"two parts", {1, 3}, 200, {50, 150}},
      {"one partition", {500 * tb / 1000}, 480, {480}},
      {"empty slot between", {tb, 0, tb}, 100, {50, 0, 50}},
      {"zero-size disk", {0}, 480, {}},
      {"no partitions", {}, 480, {}},
      {"all empty", {0, 0, 0}, 480, {}},
      {"sizes near the 64-bit limit", {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max()},
       200, {100, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disk);
    auto spans = MultiPartView::partSpans(c.width, c.values);
    ASSERT_EQ(spans.size(), c.widths.size());
    // Running total of the widths: each span has to start exactly where the one before it ended.
    double x = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
      EXPECT_NEAR(spans[i].width, c.widths[i], 1e-9);
      EXPECT_NEAR(spans[i].x, x, 1e-9);
      EXPECT_FALSE(std::isnan(spans[i].width));
      x += spans[i].width;
    }
  }
  // Many tiny parts beside a large one: each gets its small share, no
  // minimum, and together they still cover the whole bar.
  auto spans = MultiPartView::partSpans(480, tiny);
  // A 4096-byte part beside 2 TB gets about 480 * 4096 / 2e12, or 0.000001 of a unit.
  ASSERT_EQ(spans.size(), 1001u);
  EXPECT_GT(spans[0].width, 0);
  EXPECT_LT(spans[0].width, 0.001);
  EXPECT_NEAR(spans.back().x + spans.back().width, 480, 1e-6);
}

TEST(MultiPartView, PaintsThePartsInTheirColoursAndBlackPastTheList) {
  MultiPartView v;
  v.resize(200, 10);
  // The total is 5, so the parts cover 0 to 40, 40 to 160 and 160 to 200; the third has no entry
  // in the two-colour list.
  v.setPartValues({1, 3, 1});
  v.setPartColors({QColor("#18AEF8"), QColor("#F7B219")});
  QImage image = renderWidget(v);
  EXPECT_EQ(colorAt(image, QPoint(20, 5)), "#18AEF8");
  EXPECT_EQ(colorAt(image, QPoint(100, 5)), "#F7B219");
  EXPECT_EQ(colorAt(image, QPoint(190, 5)), "#000000");

  v.setPartValues({0, 0});
  image = renderWidget(v);
  for (int x = 0; x < 200; x += 9) EXPECT_EQ(image.pixelColor(x, 5).alpha(), 0) << "an empty bar";
}

TEST(MultiPartView, ADoubleClickReportsThePartItLandsOn) {
  MultiPartView v;
  v.resize(200, 10);
  v.setPartValues({1, 3});
  std::vector<int> hits;
  v.doubleClickHandler = [&](int i) { hits.push_back(i); };
  vc::kit::Simulate::clicks(&v, 2, QPoint(50, 5));   // on the border: the part on its left
  vc::kit::Simulate::clicks(&v, 2, QPoint(51, 5));
  vc::kit::Simulate::clicks(&v, 1, QPoint(20, 5));   // a single click: nothing
  vc::kit::Simulate::clicks(&v, 3, QPoint(20, 5));   // a triple click: the double within it only
  // The four gestures give part 0, part 1, nothing and part 0, so the triple click adds one entry
  // and not two.
  EXPECT_EQ(hits, (std::vector<int>{0, 1, 0}));
  // The first span ends at 50, so 50.5 already belongs to the second part.
  EXPECT_EQ(MultiPartView::partAt(MultiPartView::partSpans(200, {1, 3}), 50.5), 1);

  v.setPartValues({0});
  vc::kit::Simulate::clicks(&v, 2, QPoint(20, 5));
  // With a total of zero there is no part to hit, so the handler is not called and the count stays
  // at 3.
  EXPECT_EQ(hits.size(), 3u);
}

TEST(DiskInfoGradientBgView, APlainPanelWithRoundedCorners) {
  DiskInfoGradientBgView v;
  v.resize(300, 80);
  QImage image = renderWidget(v);
  EXPECT_EQ(colorAt(image, QPoint(150, 40)), "#F3F8FA");
  EXPECT_EQ(colorAt(image, QPoint(150, 0)), "#F3F8FA");
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(image.pixelColor(299, 79).alpha(), 0);
}

}  // namespace
