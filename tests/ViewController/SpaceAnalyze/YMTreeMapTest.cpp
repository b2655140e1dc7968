/*
 * Checks a treemap layout that divides a rectangle into tiles with areas proportional to the given
 * values. The helper layout builds a map from the values, sets how edges are snapped and asks for
 * the tiles, which come back in input order; expectRects compares them with a wanted list. Exact
 * layouts are checked by position and area, snapped ones by their edges on half points. The
 * remaining tests settle the edge cases: zeros, an empty list, a sum of zero and negative values.
 */
#include "ViewController/SpaceAnalyze/Result/View/YMTreeMap.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Align = YMTreeMap::FrameAlignment;

// Callers pass only values that withValues accepts, since the optional is dereferenced after the
// check. An empty list is accepted and gives no tiles.
std::vector<QRectF> layout(const std::vector<double>& values, QRectF rect, Align align) {
  auto map = YMTreeMap::withValues(values);
  EXPECT_TRUE(map.has_value());
  map->setAlignment(align);
  return map->tessellate(rect);
}

void expectRects(const std::vector<QRectF>& got, const std::vector<QRectF>& want) {
  // The sizes must agree first, because the loop indexes both lists.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x(), want[i].x(), 1e-9) << i;
    EXPECT_NEAR(got[i].y(), want[i].y(), 1e-9) << i;
    EXPECT_NEAR(got[i].width(), want[i].width(), 1e-9) << i;
    EXPECT_NEAR(got[i].height(), want[i].height(), 1e-9) << i;
  }
}

TEST(YMTreeMap, PublishedExampleExactAndSnapped) {
  const std::vector<double> values{6, 6, 4, 3, 2, 2, 1};
  // The values add up to 24, as does the area of 6 by 4, so each value is its tile's area: the two
  // sixes fill a column 3 wide, and the 4 gets 12/7 by 7/3.
  expectRects(layout(values, {0, 0, 6, 4}, Align::exact),
              {{0, 0, 3, 2}, {0, 2, 3, 2}, {3, 0, 12.0 / 7, 7.0 / 3}, {3 + 12.0 / 7, 0, 9.0 / 7, 7.0 / 3},
               {3, 7.0 / 3, 1.2, 5.0 / 3}, {4.2, 7.0 / 3, 1.2, 5.0 / 3}, {5.4, 7.0 / 3, 0.6, 5.0 / 3}});
  // Edges are snapped, not sizes, so neighbours still meet: 4.2 becomes 4, which ends the fifth
  // tile and starts the sixth.
  expectRects(layout(values, {0, 0, 6, 4}, Align::nearestHalf),
              {{0, 0, 3, 2}, {0, 2, 3, 2}, {3, 0, 1.5, 2.5}, {4.5, 0, 1.5, 2.5}, {3, 2.5, 1, 1.5},
               {4, 2.5, 1.5, 1.5}, {5.5, 2.5, 0.5, 1.5}});
}

TEST(YMTreeMap, SingleValueFillsTheSnappedRectangle) {
  // The left edge goes from 0.2 to 0 and the right from 10.2 to 10; the top goes from 0.3 to 0.5
  // and the bottom from 5.3 to 5.5.
  expectRects(layout({7}, {0.2, 0.3, 10, 5}, Align::nearestHalf), {{0, 0.5, 10, 5}});
  EXPECT_TRUE(layout({}, {0, 0, 10, 10}, Align::nearestHalf).empty());
}

TEST(YMTreeMap, SquareSpaceStartsWithAColumn) {
  // One tile alone would be 5 by 10, two together are 10 by 5 each. Both have a ratio of 2, and
  // the tie lets the second join.
  const auto r = layout({1, 1}, {0, 0, 10, 10}, Align::exact);
  expectRects(r, {{0, 0, 10, 5}, {0, 5, 10, 5}});  // equal ratio joins: one column of two
}

TEST(YMTreeMap, ZeroClosesTheGroupAndTakesTheRestWithIt) {
  const auto r = layout({5, 0, 3, 2, 1}, {0, 0, 10, 5}, Align::exact);
  ASSERT_EQ(r.size(), 5u);
  // The 5 gets 5/11 of the area 50 over the full height of 5, hence the width 50/11. The others
  // start where it ends.
  EXPECT_NEAR(r[0].width(), 50.0 / 11, 1e-9);
  for (size_t i = 1; i < 5; ++i) EXPECT_NEAR(r[i].x(), 50.0 / 11, 1e-9) << i;
  EXPECT_EQ(r[1].height(), 0);
}

TEST(YMTreeMap, SmallestFirstKeepsInputOrder) {
  const std::vector<double> values{1, 2, 3, 10};
  const auto r = layout(values, {0, 0, 40, 20}, Align::exact);
  // The area 800 over the sum 16 gives 50 per unit, so the first tile has 50 and the last 500.
  for (size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(r[i].width() * r[i].height(), values[i] * 50, 1e-9);
}

// Sizes like a folder's children: every tile inside, no overlaps, areas
// proportional, the whole rectangle covered.
TEST(YMTreeMap, TilesCoverTheRectangleWithoutOverlap) {
  const std::vector<std::vector<double>> cases{
      {1e12, 1, 1, 1}, {100, 1}, {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
      {900, 300, 200, 100, 50, 20, 10, 9, 9, 9, 9, 9}, {3}, {1, 1e-3}};
  // Whole-number edges do not move when snapped to halves, so the full area is expected under both
  // alignments.
  const QRectF panel(0, 0, 613, 397);
  for (const auto& values : cases) {
    for (Align align : {Align::exact, Align::nearestHalf}) {
      const auto r = layout(values, panel, align);
      ASSERT_EQ(r.size(), values.size());
      double sum = 0, area = 0;
      for (double v : values) sum += v;
      for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_GE(r[i].left(), -1e-9);
        EXPECT_GE(r[i].top(), -1e-9);
        EXPECT_LE(r[i].right(), panel.right() + 1e-3);
        EXPECT_LE(r[i].bottom(), panel.bottom() + 1e-3);  // a hair-thin column of tiny tiles loses a little precision
        area += r[i].width() * r[i].height();
        // Snapping shifts inner edges, so single areas are proportional only in the exact layout.
        if (align == Align::exact) {
          EXPECT_NEAR(r[i].width() * r[i].height(), values[i] / sum * panel.width() * panel.height(), 1e-6);
        }
        for (size_t j = 0; j < i; ++j) {
          const QRectF overlap = r[i].intersected(r[j]);
          EXPECT_LE(overlap.width() * overlap.height(), 1e-6) << i << " " << j;
        }
      }
      // Tiles that lie inside and do not overlap cover the whole panel exactly when their areas
      // add up to its area.
      EXPECT_NEAR(area, panel.width() * panel.height(), 1e-6);
    }
  }
}

TEST(YMTreeMap, AlignPointAndRect) {
  struct Case { double p; Align a; double want; };
  // A quarter rounds up to the half, as 3.25 to 3.5. nextHalf moves on even from a point already
  // on a half: 3.5 becomes 4.
  for (const Case& c : std::vector<Case>{{3.2, Align::nearestHalf, 3}, {3.25, Align::nearestHalf, 3.5},
                                         {3.7, Align::nearestHalf, 3.5}, {3.75, Align::nearestHalf, 4},
                                         {3, Align::nextHalf, 3.5}, {3.4, Align::nextHalf, 3.5},
                                         {3.5, Align::nextHalf, 4}, {3.2, Align::exact, 3.2},
                                         {-1.7, Align::nearestHalf, -1}, {-1.7, Align::nextHalf, -0.5}})
    EXPECT_DOUBLE_EQ(YMTreeMap::Rect::alignPoint(c.p, c.a), c.want) << c.p;
  // The far edges snap as well: 1.2 goes to 1 and 1.3 to 1.5, so both squares keep their side of
  // 1.
  YMTreeMap::Rect a{0.2, 0.2, 1.0, 1.0}, b{0.3, 0.3, 1.0, 1.0};
  a.align(Align::nearestHalf);
  b.align(Align::nearestHalf);
  EXPECT_EQ(a.toSystemRect(), QRectF(0, 0, 1, 1));
  EXPECT_EQ(b.toSystemRect(), QRectF(0.5, 0.5, 1, 1));
  EXPECT_FALSE(YMTreeMap::alignmentFromRaw(3).has_value());
  EXPECT_EQ(YMTreeMap::alignmentFromRaw(2), Align::nextHalf);
}

TEST(YMTreeMap, NegativeValuesAreRefusedWithTheFirstOne) {
  std::string reason;
  EXPECT_FALSE(YMTreeMap::withValues({1, -2, -3}, &reason).has_value());
  // The first negative in input order is named, not the smallest, and a whole number is written
  // with one decimal.
  EXPECT_EQ(reason, "TreeMaps can not represent negative values: -2.0");
  EXPECT_FALSE(YMTreeMap::withValues({-0.25}, &reason).has_value());
  EXPECT_EQ(reason, "TreeMaps can not represent negative values: -0.25");
}

TEST(YMTreeMap, AllZeroGivesOneNaNRectanglePerValue) {
  const auto r = layout({0, 0, 0}, {0, 0, 10, 10}, Align::exact);
  ASSERT_EQ(r.size(), 3u);
  // NaN equals nothing, not even itself, so isnan is the only usable check. There is still one
  // rectangle per value, which keeps indexes matching.
  for (const QRectF& q : r) EXPECT_TRUE(std::isnan(q.width()));
}

}  // namespace
