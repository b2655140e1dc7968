/*
 * Builds a storage tile from its nib and checks fonts, text colours, size hint and the painted
 * mark. The tile is filled and resized to its own hint before rendering, because the sampled
 * points assume that layout.
 */
#include <QFontInfo>

#include <gtest/gtest.h>

#include "Extension/ImageExtension.h"
#include "Kit/Nib.h"
#include "View/DiskStorageView.h"
#include "uisupport/Pixels.h"

namespace {

TEST(DiskStorageView, ATileFromItsNibHasItsFontsColoursAndRoundedMark) {
  auto tile = vc::kit::createFromNib<DiskStorageView>();
  // Stops here if a part is missing, since the lines below dereference the tile and its three
  // parts.
  ASSERT_TRUE(tile && tile->iconImageView() && tile->containerNameLabel() && tile->storageLabel());
  EXPECT_EQ(tile->containerNameLabel()->font().pixelSize(), 13);
  EXPECT_EQ(tile->storageLabel()->font().pixelSize(), 12);
  EXPECT_EQ(tile->containerNameLabel()->palette().color(QPalette::WindowText), QColor("#090A0A"));
  EXPECT_EQ(tile->storageLabel()->palette().color(QPalette::WindowText), QColor("#747474"));
  tile->setStorageTextColor(QColor("#F71818"));
  EXPECT_EQ(tile->storageLabel()->palette().color(QPalette::WindowText), QColor("#F71818"));

  tile->iconImageView()->setImage(createImage(QColor("#18AEF8"), QSize(12, 12)));
  tile->containerNameLabel()->setText(QStringLiteral("Macintosh HD"));
  tile->storageLabel()->setText(QStringLiteral("245.1 GB"));
  QSize hint = tile->sizeHint();
  EXPECT_EQ(hint.height(), 36);
  // The hint must leave room for the text to the right of the mark, not just for the mark.
  EXPECT_GT(hint.width(), DiskStorageView::kTextLeft + 60);
  tile->resize(hint);
  QImage image = vctest::renderWidget(*tile);
  // The mark is 12 by 12, so (6, 9) is its middle when its top left corner is at (0, 3), the point
  // tested next.
  EXPECT_EQ(vctest::colorAt(image, QPoint(6, 9)), "#18AEF8");
  EXPECT_EQ(image.pixelColor(0, 3).alpha(), 0) << "the mark's corner is rounded";
}

}  // namespace
