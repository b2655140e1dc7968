/*
 * Shows a drop-down list as its owner would and checks its heights, row choice, hover, shortened
 * texts and painted panel. A fixture places the list on a screen widget and registers a delegate
 * that records each reported choice in order. The tests send mouse and key events to the table or
 * its viewport, then compare the recorded indexes, the selected or hovered row, and sampled
 * pixels. Row positions depend on the current scroll offset, so points must be computed again
 * after scrolling when a given row is meant.
 */
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include "Extension/FontExtension.h"
#include "Kit/Nib.h"
#include "Kit/Simulate.h"
#include "View/ContentListView.h"
#include "View/TextTruncation.h"
#include "uisupport/Pixels.h"

namespace {

using vctest::colorAt;
using vctest::renderWidget;

// Keeps the calls in order with the list that sent them, so a repeated or missing report shows up
// as a different sequence.
class Owner : public QObject, public ContentListViewDelegate {
 public:
  void clickedListViewIndex(ContentListView* list, int index) override { chosen.push_back({list, index}); }
  std::vector<std::pair<ContentListView*, int>> chosen;
};

// A list of `choices` shown as an owner shows it, at most `cap` rows high.
struct DropDown {
  QWidget screen;
  std::unique_ptr<ContentListView> list = vc::kit::createFromNib<ContentListView>();
  Owner owner;
  DropDown(const QStringList& choices, int cap) {
    screen.resize(300, 500);
    list->setParent(&screen);
    list->setDelegate(&owner);
    list->setDataSourceArray(choices);
    // The height follows from the number of choices and the cap, so a list with more choices than
    // the cap has to scroll.
    list->setGeometry(20, 20, 220, ContentListView::listHeight(choices.size(), cap));
    screen.show();
  }
  ~DropDown() { (void)list.release(); }  // the screen owns it
  // Rows are painted and clicked in the scroll area's viewport, so mouse events and row points use
  // its coordinates.
  QWidget* rows() { return list->tableView()->viewport(); }
  // Centre of a row in viewport coordinates. With rows of 38 and no scrolling, row 2 gives 2 * 38
  // + 19 = 95; scrolled by 38 it gives 57.
  QPoint rowCentre(int row) {
    return QPoint(100, row * ContentListView::kRowHeight + ContentListView::kRowHeight / 2 -
                           list->tableView()->verticalScrollBar()->value());
  }
  std::vector<int> indexes() {
    std::vector<int> out;
    for (auto [l, i] : owner.chosen) {
      EXPECT_EQ(l, list.get());
      out.push_back(i);
    }
    return out;
  }
};

const QStringList kFileSystems = {"APFS", "Mac OS Extended (Journaled)", "MS-DOS (FAT)", "ExFAT"};

// Height is 10 plus 38 for each shown row: 3 rows give 114 + 10 = 124, and 10 rows capped at 4
// give 152 + 10 = 162. An empty list keeps the 10.
TEST(ContentListView, OwnersHeightsForTheirCaps) {
  EXPECT_EQ(ContentListView::listHeight(0, 4), 10);
  EXPECT_EQ(ContentListView::listHeight(3, 4), 124);
  EXPECT_EQ(ContentListView::listHeight(10, 4), 162);
}

TEST(ContentListView, AClickOnARowReportsItsIndexOnceAndTheRowStaysChosen) {
  DropDown d(kFileSystems, 4);
  QTest::mouseClick(d.rows(), Qt::LeftButton, {}, d.rowCentre(2));
  QTest::mouseClick(d.rows(), Qt::LeftButton, {}, d.rowCentre(2));  // already chosen: nothing
  QTest::mouseClick(d.rows(), Qt::LeftButton, {}, d.rowCentre(0));
  EXPECT_EQ(d.indexes(), (std::vector<int>{2, 0}));
  EXPECT_EQ(d.list->tableView()->selectedRow(), 0);

  // A row highlighted by its selection is painted "#F3F8FA" inside the row's margins.
  QImage image = renderWidget(*d.list);
  // Row 0 was chosen last, so the samples lie in the first row. x adds the 1-point outline, the
  // 5-point row margin and 20 more; y adds the 5-point top inset and half a row.
  EXPECT_EQ(colorAt(image, QPoint(1 + 5 + 20, 5 + 19)), "#F3F8FA");
  EXPECT_EQ(colorAt(image, QPoint(1 + 2, 5 + 19)), "#FFFFFF") << "the row is narrowed by 5";
  EXPECT_EQ(colorAt(image, QPoint(1 + 5 + 20, 5 + 1)), "#FFFFFF") << "the highlight is 3 below the row's top";
}

TEST(ContentListView, ArrowKeysDoNotMoveTheChoiceButPageKeysDo) {
  DropDown d(kFileSystems, 4);
  QxzTableView* table = d.list->tableView();
  table->setFocus();
  QTest::mouseClick(d.rows(), Qt::LeftButton, {}, d.rowCentre(1));
  // Down followed by Up would end on the same row even if the arrows worked, but it would add two
  // reports. Comparing the whole record catches that.
  QTest::keyClick(table, Qt::Key_Down);
  QTest::keyClick(table, Qt::Key_Up);
  EXPECT_EQ(d.indexes(), std::vector<int>{1});
  QTest::keyClick(table, Qt::Key_End);
  QTest::keyClick(table, Qt::Key_Home);
  EXPECT_EQ(d.indexes(), (std::vector<int>{1, 3, 0}));
}

TEST(ContentListView, WithoutADelegateTheRowIsStillChosen) {
  DropDown d(kFileSystems, 4);
  // The template argument is spelled out because nullptr carries no type to deduce it from.
  d.list->setDelegate<Owner>(nullptr);
  QTest::mouseClick(d.rows(), Qt::LeftButton, {}, d.rowCentre(3));
  EXPECT_TRUE(d.owner.chosen.empty());
  EXPECT_EQ(d.list->tableView()->selectedRow(), 3);
}

TEST(ContentListView, HoverFollowsThePointerAndScrollingClearsIt) {
  QStringList many;
  for (int i = 0; i < 10; ++i) many << QStringLiteral("Disk %1").arg(i);
  DropDown d(many, 4);
  vc::kit::Simulate::move(d.rows(), d.rowCentre(1));
  EXPECT_EQ(d.list->hoveredRow(), 1);
  // y = 5 + 38 + 19 = 62 is the middle of row 1: top inset, one full row, half a row.
  EXPECT_EQ(colorAt(renderWidget(*d.list), QPoint(30, 5 + 38 + 19)), "#F3F8FA");
  vc::kit::Simulate::move(d.rows(), d.rowCentre(2));
  EXPECT_EQ(d.list->hoveredRow(), 2);

  // The pointer stays still while the list scrolls: the row under it changes,
  // but it has entered none.
  QPoint still = d.rowCentre(2);
  QCursor::setPos(d.rows()->mapToGlobal(still));
  d.list->tableView()->verticalScrollBar()->setValue(38);
  EXPECT_EQ(d.list->hoveredRow(), -1);
  // Moving within the row that slid under the pointer does not count as entering it, so the hover
  // stays cleared; the press below is what sets it to row 3.
  vc::kit::Simulate::move(d.rows(), still + QPoint(5, 0));
  EXPECT_EQ(d.list->hoveredRow(), -1);
  vc::kit::Simulate::press(d.rows(), still);
  EXPECT_EQ(d.list->hoveredRow(), 3);
  vc::kit::Simulate::release(d.rows(), still);
  vc::kit::Simulate::leave(d.rows());
  EXPECT_EQ(d.list->hoveredRow(), -1);
}

TEST(ContentListView, LongTextsAreShortenedWithTheEllipsisAtTheEndAndShownWholeInTheToolTip) {
  const QString longText = QStringLiteral("A volume whose name is much too long to fit into the list row");
  QRectF row(0, 0, 220, 38);
  QRectF label = ListTableRowView::titleRect(row);
  EXPECT_EQ(label.width(), 220 - 2 * 5 - 2 * 12);
  QString shown = truncateForField(longText, label.width(), sfProFont(13));
  ASSERT_TRUE(shown.endsWith(QChar(0x2026)));
  // Without its last character, the ellipsis, the shown text must be an unchanged beginning of the
  // full one.
  EXPECT_TRUE(longText.startsWith(shown.chopped(1)));

  // Paints one row straight onto a white image with no widget involved. Equal images for the long
  // and the shortened text show that painting shortens in the same way as the helper.
  auto draw = [&](const QString& text) {
    QImage image(220, 38, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    ListTableRowView::paint(p, row, text, false);
    return image;
  };
  EXPECT_EQ(draw(longText), draw(shown));

  DropDown d({longText}, 4);
  // Sending the help event directly avoids waiting for the tool tip delay.
  QHelpEvent help(QEvent::ToolTip, d.rowCentre(0), d.rows()->mapToGlobal(d.rowCentre(0)));
  QApplication::sendEvent(d.rows(), &help);
  EXPECT_EQ(QToolTip::text(), longText);
  // The tool tip is shared by the whole application, so it is hidden to keep it out of later
  // tests.
  QToolTip::hideText();
}

TEST(ContentListView, APanelWithAThinOutlineAndRoundedCorners) {
  DropDown d({}, 4);
  EXPECT_EQ(d.list->height(), 10);
  // An empty list is only 10 high, so it is enlarged to give the panel a middle to sample, away
  // from its outline.
  d.list->resize(220, 124);
  QImage image = renderWidget(*d.list);
  EXPECT_EQ(colorAt(image, QPoint(110, 60)), "#FFFFFF");
  EXPECT_EQ(colorAt(image, QPoint(110, 0)), "#DDE5E6");
  EXPECT_LT(image.pixelColor(0, 0).alpha(), 40) << "outside the rounded corner: only the faint shadow";
}

}  // namespace
