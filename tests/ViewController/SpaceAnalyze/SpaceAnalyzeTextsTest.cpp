// The texts worked out from result nodes, and what the treemap panel lays out.
#include <gtest/gtest.h>

#include "ViewController/SpaceAnalyze/Result/VC/SpaceAnalyzeTexts.h"
#include "ViewController/SpaceAnalyze/Result/View/TreeMapPanelLayout.h"

namespace {

// `count` and `size` are set apart from the children actually held in `subItem`, so a test can
// build a folder with more entries than it lists; `listedBytes` is the share of `size` those
// children account for.
UiItem node(uint32_t type, uint64_t size, uint32_t count, size_t listed = 0, uint64_t listedBytes = 0) {
  UiItem item;
  item.type = type;
  item.size = size;
  item.count = count;
  item.subItem = std::vector<UiItem>(listed);
  item.arraySize = listedBytes;
  return item;
}

TEST(SpaceAnalyzeTexts, HeaderRowAndBubbleLines) {
  using namespace SpaceAnalyzeTexts;
  // Units are decimal: 1234567 bytes read as 1.23 MB, not as 1.18.
  EXPECT_EQ(headerInfo(node(1, 1234567, 3, 3)), QStringLiteral("3 items, 1.23 MB"));
  EXPECT_EQ(headerInfo(node(1, 500, 1, 1)), QStringLiteral("1 item, 500 B"));
  EXPECT_EQ(headerInfo(node(1, 500, 7, 0)), std::nullopt);  // lists nothing: the label hides
  // A type 2 node gets its size alone, while a type 1 node that lists nothing gets no text at all.
  EXPECT_EQ(headerInfo(node(2, 2000000, 0)), QStringLiteral("2 MB"));
  // The count shown is every entry; the format follows the listed ones.
  EXPECT_EQ(headerInfo(node(1, 999, 73, 1)), QStringLiteral("73 item, 999 B"));

  EXPECT_EQ(rowSubtitle(node(1, 0, 1)), QStringLiteral("1 item"));
  EXPECT_EQ(rowSubtitle(node(1, 0, 2)), QStringLiteral("2 items"));
  EXPECT_EQ(rowSubtitle(node(1, 0, 0)), std::nullopt);
  // Type 2 has no subtitle even with a non-zero count, so the type decides before the count does.
  EXPECT_EQ(rowSubtitle(node(2, 0, 5)), std::nullopt);

  EXPECT_EQ(bubbleLine(node(1, 2000, 1)), QStringLiteral("2 KB | 1 item"));
  EXPECT_EQ(bubbleLine(node(1, 2000, 42)), QStringLiteral("2 KB | 42 items"));
  // With no count to show, the separator goes too and the size stands alone.
  EXPECT_EQ(bubbleLine(node(1, 2000, 0)), QStringLiteral("2 KB"));
  EXPECT_EQ(bubbleLine(node(2, 2000, 9)), QStringLiteral("2 KB"));
  EXPECT_EQ(bubbleLine(node(2, 0, 0)), QStringLiteral("0 B"));
}

TEST(SpaceAnalyzeTexts, FooterOfUnlistedEntries) {
  using SpaceAnalyzeTexts::remainingFiles;
  EXPECT_EQ(remainingFiles(node(1, 5000, 50, 50, 5000)), QString());
  EXPECT_EQ(remainingFiles(node(1, 5000, 51, 50, 4000)), QStringLiteral("Other 1 item, 1 KB"));
  // Both figures are differences: 73 - 50 = 23 entries and 9000000 - 2000000 = 7 MB.
  EXPECT_EQ(remainingFiles(node(1, 9000000, 73, 50, 2000000)), QStringLiteral("Other 23 items, 7 MB"));
  // Unlisted entries alone bring up the footer, even when they add no bytes.
  EXPECT_EQ(remainingFiles(node(1, 100, 60, 50, 100)), QStringLiteral("Other 10 items, 0 B"));
}

TEST(SpaceAnalyzeTexts, PathBarAndRevealPaths) {
  using namespace SpaceAnalyzeTexts;
  EXPECT_EQ(pathForPathBar("/System/Volumes/Data"), "/");
  // The volume prefix becomes "/" and the remainder keeps its own leading slash, hence two in a
  // row.
  EXPECT_EQ(pathForPathBar("/System/Volumes/Data/Users/ann"), "//Users/ann");
  EXPECT_EQ(pathForPathBar("/System/Volumes/Update/mnt1/Library"), "//Library");
  EXPECT_EQ(pathForPathBar("/Volumes/Backup/Photos"), "/Volumes/Backup/Photos");
  EXPECT_EQ(pathToReveal("/Users/ann/.Trash"), "/Users/ann/.Trash/");
  EXPECT_EQ(pathToReveal("/Volumes/USB/.Trashes"), "/Volumes/USB/.Trashes/");
  // Only a path ending in the trash folder itself gains a slash; an entry inside it is unchanged.
  EXPECT_EQ(pathToReveal("/Users/ann/.Trash/old.txt"), "/Users/ann/.Trash/old.txt");
}

TEST(TreeMapPanelLayout, FilterKeepsTheFirstTwentyOfAtLeastOnePercent) {
  using TreeMapPanelLayout::filterSizeValues;
  EXPECT_EQ(filterSizeValues({1000, 500, 9, 0}), (std::vector<uint64_t>{1000, 500}));
  // The bound is inclusive: 1 is exactly 1% of the largest value, 100.
  EXPECT_EQ(filterSizeValues({100, 1}), (std::vector<uint64_t>{100, 1}));
  // Zeros are raised to 1, which gives all-empty entries equal weights to divide the area by.
  EXPECT_EQ(filterSizeValues({0, 0, 0}), (std::vector<uint64_t>{1, 1, 1}));
  // Equal values all pass the 1% test, so only the cap shortens this list.
  EXPECT_EQ(filterSizeValues(std::vector<uint64_t>(25, 7)).size(), 20u);
  EXPECT_TRUE(filterSizeValues({}).empty());
}

TEST(TreeMapPanelLayout, TileFramesAndTheirContent) {
  std::vector<UiItem> one(1);
  one[0].size = 10;
  ASSERT_EQ(TreeMapPanelLayout::tileFrames(one, QRectF(0, 0, 400, 300)).size(), 1u);
  // Each side is inset by 5, so 400 x 300 leaves 390 x 290.
  EXPECT_EQ(TreeMapPanelLayout::tileFrames(one, QRectF(0, 0, 400, 300))[0], QRectF(5, 5, 390, 290));

  std::vector<UiItem> zeros(4);  // all 0: equal tiles
  const auto frames = TreeMapPanelLayout::tileFrames(zeros, QRectF(0, 0, 400, 400));
  ASSERT_EQ(frames.size(), 4u);
  // Four equal cells of 200 x 200 lose 5 per side; comparing areas leaves the tile order open.
  for (const QRectF& f : frames) EXPECT_DOUBLE_EQ(f.width() * f.height(), 190.0 * 190.0);

  using C = TreeMapPanelLayout::TileContent;
  struct Case { QSizeF size; C want; };
  // The sizes straddle each limit: width 40 and height 20 admit the name, height 90 the rest, and
  // no height makes up for a width of 39.9.
  for (const Case& c : std::vector<Case>{{{39.9, 500}, C::nothing}, {{40, 19.9}, C::nothing}, {{40, 20}, C::nameOnly},
                                         {{40, 89.9}, C::nameOnly}, {{40, 90}, C::full}})
    EXPECT_EQ(TreeMapPanelLayout::tileContent(c.size), c.want) << c.size.width() << "x" << c.size.height();
}

}  // namespace
