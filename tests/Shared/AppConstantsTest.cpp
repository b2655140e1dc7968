/*
 * Pins the fixed sizes, limits and colours that the screens share, including the order and length
 * of the colour lists.
 */
#include "Shared/AppConstants.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

TEST(AppConstants, SizesLimitsAndSharedColours) {
  EXPECT_EQ(AppConstants::mainViewControllerWidth, 1200);
  EXPECT_EQ(AppConstants::mainViewControllerHeight, 720);
  EXPECT_EQ(AppConstants::maxSpaceAnalyzeWCCount, 1000);
  EXPECT_EQ(AppConstants::treeMapViewMaxCount, 20);
  // The comparison is by text, so the two constants must name the same colour but need not be the
  // same pointer.
  EXPECT_STREQ(AppConstants::osInstallerHoverBgHex, AppConstants::normalBlueBgHex);
  EXPECT_STREQ(AppConstants::grayColorHex2, AppConstants::sidebarTitleHex);
  EXPECT_EQ(AppConstants::currentYear(), QDate::currentDate().year());
}

TEST(AppConstants, ColourListsInOrder) {
  EXPECT_EQ(AppConstants::diskBarViewColors().size(), 10);
  EXPECT_EQ(AppConstants::diskBarViewColors().front(), QColor(0x18, 0xAE, 0xF8));
  EXPECT_EQ(AppConstants::diskBarViewColors().back(), QColor(0x71, 0x4F, 0xE2));
  // The extra parentheses keep the commas inside the braces from being read as further macro
  // arguments.
  EXPECT_EQ(AppConstants::volumeBarViewColors2(), (QList<QColor>{QColor(0x18, 0xAE, 0xF8), QColor(0xD1, 0xD1, 0xD0)}));
  EXPECT_EQ(AppConstants::volumeBarViewColors3().at(1), QColor(0x8F, 0x8F, 0x8F));
  EXPECT_EQ(AppConstants::bitLockerBarViewColors().at(1), QColor(Qt::white));
  EXPECT_EQ(AppConstants::treeMapViewColors().size(), 10);
  EXPECT_EQ(AppConstants::treeMapViewColors().at(9), QColor(0xEE, 0xEE, 0xEE));
  // An alpha of 255 means fully opaque, so no tile lets the background show through.
  for (const QColor& c : AppConstants::treeMapViewColors()) EXPECT_EQ(c.alpha(), 255);
}

}  // namespace
