// What the entrance page shows for a record, without widgets: texts, bar
// parts, tiles and rows, over small hand-made records.
#include <gtest/gtest.h>

#include <QScrollBar>

#include "ViewController/Main/Top/Child/DiskFunctionEntrance/DiskFunctionEntranceViewController.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceLayout.h"

namespace {

using namespace EntranceLayout;
// Hands each key back unchanged, so the texts expected below are the English keys themselves and
// no translation table takes part.
const Localizer english = [](const char* e) { return QString::fromUtf8(e); };

// The mount point is built from the name, so a partition made here counts as mounted; a test that
// wants it unmounted overwrites `mountPoint` with an empty string.
UIVolumeEntry partition(const char* name, int64_t total, int64_t used = 0) {
  UIVolumeEntry v;
  v.volumeName = name;
  v.totalSize = total;
  v.usedSize = used;
  v.mountPoint = std::string("/Volumes/") + name;
  return v;
}

TEST(EntranceLayout, Texts) {
  // Units are decimal: 500107862016 / 1000^3 is 500.107..., shown as 500.11. Trailing zeros are
  // dropped, hence "2 (GB)" and not "2.00 (GB)".
  EXPECT_EQ(sizeText(500107862016), "500.11 (GB)");
  EXPECT_EQ(sizeText(2000000000), "2 (GB)");
  EXPECT_EQ(compactSizeText(2000000000), "2GB");
  EXPECT_EQ(compactSizeText(0), "0B");
  EXPECT_EQ(descriptionText(false, std::string(" "), english), "Internal Physical Disk");
  EXPECT_EQ(descriptionText(true, std::nullopt, english), "USB External Disk");
  EXPECT_EQ(descriptionText(false, std::string("Master Boot Record"), english),
            "Internal Physical Disk (Master Boot Record)");
  UIVolumeEntry v = partition("A", 500107862016, 2000000000);
  EXPECT_EQ(spaceAnalyzerTitle(&v, english), "Space Analyzer (2GB/500.11GB)");
  EXPECT_EQ(spaceAnalyzerTitle(nullptr, english), "Space Analyzer (0B/0B)");
  // A placeholder that arrives inside an argument must not be filled in turn: the first argument
  // is itself "%@" and stays, and "b" goes to the second placeholder of the format.
  EXPECT_EQ(fillFormat("%@ and %@", {"%@", "b"}), "%@ and b");
  const std::pair<std::optional<int32_t>, const char*> life[] = {{98, "98%"}, {0, "--"}, {-1, "--"}, {std::nullopt, "--"}};
  for (const auto& [value, text] : life) EXPECT_EQ(remainingLifeText(value), text);
  EXPECT_EQ(temperatureText(45), QString("45") + QChar(0x2103));
  EXPECT_EQ(temperatureText(0), "--");
}

TEST(EntranceLayout, RowsFollowTheFeatureListThenSpaceAnalysis) {
  // Three feature numbers give two rows, so a number without a row here is skipped and leaves no
  // gap.
  EXPECT_EQ(rowsFor({4, 12, 3}, DiskType::disk, nullptr), (std::vector<Row>{Row::speedTest, Row::diskWiper}));
  EXPECT_EQ(rowsFor({1, 8, 10, 5}, DiskType::disk, nullptr),
            (std::vector<Row>{Row::cloneOS, Row::resizeContainer, Row::diskHealth}));
  UIVolumeEntry v = partition("A", 10);
  EXPECT_EQ(rowsFor({9}, DiskType::volume, &v), (std::vector<Row>{Row::diskFat2ExFat, Row::spaceAnalyze}));
  // From here the feature list is empty, so the only row that could appear is space analysis. The
  // System role, an empty mount point, a missing type or a missing record each keep it away.
  v.role = "System";
  EXPECT_TRUE(rowsFor({}, DiskType::volume, &v).empty());
  v.role.reset();
  v.mountPoint = "";
  EXPECT_TRUE(rowsFor({}, DiskType::volume, &v).empty());
  EXPECT_TRUE(rowsFor({}, std::nullopt, &v).empty());
  EXPECT_TRUE(rowsFor({}, DiskType::volume, nullptr).empty());
  EXPECT_EQ(rowTop(3), 207);
}

TEST(EntranceLayout, BarsAndTiles) {
  UIDiskEntry d;
  // Eleven parts run past the end of the colours: the part at index 10 has the colour that index 0
  // gets in the container case below.
  for (int i = 0; i < 11; ++i) d.pArrVolume.push_back(partition("V", 1000 + i));
  Storage s = diskStorage(d);
  ASSERT_EQ(s.colors.size(), 11);
  EXPECT_EQ(s.colors[10], QColor("#18AEF8"));
  EXPECT_EQ(s.tiles[10].swatch, QColor("#18AEF8"));
  EXPECT_TRUE(s.doubleClickOpens);
  // Containers take precedence: the record still holds its eleven volumes, yet two containers give
  // just two colours and double-clicking is off.
  d.pArrContainer = {UIContainerEntry(), UIContainerEntry()};
  d.pArrContainer[0].size = 500107862016;
  s = diskStorage(d);
  EXPECT_EQ(s.colors, (QList<QColor>{QColor("#18AEF8"), QColor("#F7B219")}));
  EXPECT_EQ(s.tiles[0].size, "500.11 (GB)");
  EXPECT_FALSE(s.doubleClickOpens);

  UIVolumeEntry locked = partition("L", 100, 10);
  locked.filesystemName = "BitLocker";
  // Locked and unmounted, the volume's figures 100 and 10 must not reach the tiles as sizes.
  locked.mountPoint = "";
  s = volumeStorage(locked, english);
  EXPECT_EQ(s.colors, (QList<QColor>{QColor("#D1D1D0"), QColor("#D1D1D0")}));
  EXPECT_EQ(s.tiles[1].swatch, QColor("#FFFFFF"));
  EXPECT_EQ(tileWidth(s.tiles[0]), 100);
  EXPECT_EQ(s.tiles[0].size, "Unknown");
  EXPECT_FALSE(s.doubleClickOpens);
  // As the device model gives a partition: its own size as its container's.
  locked.totalContainerSize = locked.totalSize;
  locked.usedContainerSize = locked.usedSize;
  s = volumeStorage(locked, english);
  ASSERT_EQ(s.tiles.size(), 2u);
  EXPECT_EQ(s.tiles[0].size, "Unknown");
  EXPECT_EQ(s.tiles[1].size, "Unknown");
  EXPECT_FALSE(s.doubleClickOpens);
}

TEST(EntrancePage, TheFadeShowsWhileMoreTilesLieToTheRight) {
  UIDiskEntry d;
  for (int i = 0; i < 12; ++i) d.pArrVolume.push_back(partition("A rather long volume name", 1000000 + i));
  DiskFunctionEntranceViewController page(std::make_shared<const UIDiskEntry>(d), DiskType::disk);
  page.show();
  EXPECT_GT(page.documentView()->width(), page.scrollView()->width());
  EXPECT_TRUE(page.semiTransparentView()->isVisible());
  QScrollBar* bar = page.scrollView()->horizontalScrollBar();
  // The content is as wide as before; only the scroll position changes, so the fade has to follow
  // the scroll bar.
  bar->setValue(bar->maximum());
  EXPECT_FALSE(page.semiTransparentView()->isVisible());
  bar->setValue(0);
  EXPECT_TRUE(page.semiTransparentView()->isVisible());

  UIDiskEntry few;
  few.pArrVolume.push_back(partition("A", 10));
  DiskFunctionEntranceViewController small(std::make_shared<const UIDiskEntry>(few), DiskType::disk);
  small.show();
  EXPECT_FALSE(small.semiTransparentView()->isVisible());
}

}  // namespace
