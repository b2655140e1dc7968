// The sidebar outline, the arrow-less table and the collection view, filled
// through the item model and drawn by row painters.
#include <QApplication>
#include <QHoverEvent>
#include <QPainter>

#include "Shared/AppConstants.h"
#include "Stage.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "GalleryRegistry.h"
#include "Kit/Bundle.h"
#include "Kit/ItemTreeModel.h"
#include "SidebarSample.h"
#include "View/QxzCollectionView.h"
#include "View/QxzTableView.h"
#include "View/SideBarOutlineView.h"

namespace {

using vc::kit::Item;
using vc::kit::RowContext;

// Fills three item views with sample rows and lets painters registered on their row delegates draw
// them. An item carries a key, a text, a number and a height; the table and the grid register
// their painter under the number their items carry. The order is model first, selection second,
// staging last. Hover is added afterwards by a prepare step, because it needs the position of a
// laid-out row.
QColor hex(const char* h) { return colorWithHex(QLatin1String(h)); }

std::unique_ptr<QWidget> sidebar(const QString& selected) {
  auto* outline = sidebarSample(nullptr, selected);
  return stage(outline, QSize(260, 400), hex(AppConstants::sidebarBgHex));
}

// The pointer over the row of `key`.
void hoverRow(QWidget& w, const QString& key) {
  auto* outline = find<SideBarOutlineView>(w);
  // The cast is unchecked, so it relies on sidebarSample() having given the outline an
  // ItemTreeModel.
  auto* model = static_cast<vc::kit::ItemTreeModel*>(outline->model());
  QPoint at = outline->visualRect(model->indexOfKey(key)).center();
  // The old position (-1, -1) lies outside, so the move reads as the pointer coming in. The event
  // goes to the viewport because visualRect() gives viewport coordinates.
  QHoverEvent move(QEvent::HoverMove, at, at, QPointF(-1, -1));
  QApplication::sendEvent(outline->viewport(), &move);
}

// A drop-down list's rows: the format choices.
std::unique_ptr<QWidget> formatList() {
  auto* table = new QxzTableView;
  auto* model = new vc::kit::ItemTreeModel(table);
  std::vector<Item> rows;
  for (const char* f : {"APFS", "APFS (Encrypted)", "Mac OS Extended (Journaled)", "ExFAT", "MS-DOS (FAT)"}) {
    // Five rows of 30 make 150, which fits the staged height of 152 without scrolling.
    rows.emplace_back(QLatin1String(f), QLatin1String(f), QVariant(), 1, 30);
  }
  model->setItems(std::move(rows));
  table->setModel(model);
  table->setFrameShape(QFrame::NoFrame);
  table->rowDelegate()->setPainter(1, [](QPainter& p, const RowContext& row) {
    if (row.state.selected || row.state.hovered) {
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(hex(AppConstants::hoverClickViewNormalBgHex));
      p.drawRoundedRect(QRectF(row.rect).adjusted(4, 1, -4, -1), AppConstants::radius6, AppConstants::radius6);
    }
    p.setFont(sfProFont(13));
    // Sets a pen again after the NoPen used for the background; with that still in force the text
    // would not be drawn.
    p.setPen(hex(AppConstants::blackColorHex));
    p.drawText(QRect(row.rect).adjusted(14, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
               row.index.data().toString());
  });
  // Has to follow setModel(), since before it there is no row to select.
  table->selectRow(2, false);
  return stage(table, QSize(240, 152));
}

std::unique_ptr<QWidget> usbGrid() {
  auto* grid = new QxzCollectionView;
  auto* model = new vc::kit::ItemTreeModel(grid);
  std::vector<Item> items;
  int i = 0;
  for (const char* name : {"SanDisk Ultra", "Kingston DataTraveler", "USB Stick", "Samsung BAR Plus"}) {
    // The running number is the key, so two sticks with the same name would still be told apart.
    items.emplace_back(QString::number(i++), QLatin1String(name), QVariant(), 1, 96);
  }
  model->setItems(std::move(items));
  grid->setModel(model);
  grid->setFrameShape(QFrame::NoFrame);
  // Four cells of 116 take 464 of the staged 480, so the sticks stand in one row, and 104 fits
  // into the height of 112.
  grid->setGridSize(QSize(116, 104));
  grid->rowDelegate()->setPainter(1, [](QPainter& p, const RowContext& row) {
    QRectF tile = QRectF(row.rect).adjusted(4, 4, -4, -4);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(row.state.selected ? QPen(hex(AppConstants::normalBlueBgHex), 2) : QPen(hex("#DDE5E6"), 1));
    p.setBrush(row.state.selected ? hex("#EAF3FF") : QColor(Qt::white));
    p.drawRoundedRect(tile, AppConstants::radius8, AppConstants::radius8);
    QImage icon = vc::kit::Bundle::main().image(QStringLiteral("icon_leftbar_disk_normal"), QSize(40, 40));
    // Half of the icon's 40 is taken off the tile's centre to centre it. It ends 50 below the top,
    // and the text starts at 56, which leaves a gap of 6.
    p.drawImage(QPointF(tile.center().x() - 20, tile.top() + 10), icon);
    p.setFont(sfProFont(11));
    p.setPen(hex(AppConstants::blackColorHex));
    QRectF text(tile.left() + 6, tile.top() + 56, tile.width() - 12, 30);
    p.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, row.index.data().toString());
  });
  grid->rowDelegate()->setDefaultHeight(96);
  grid->selectRow(1, false);
  return stage(grid, QSize(480, 112), hex("#F3F8FA"));
}

GalleryRegistration itemViews([](GalleryRegistry& r) {
  r.add("controls/SideBarOutlineView/no-selection", [] { return sidebar({}); });
  r.add("controls/SideBarOutlineView/disk-selected", [] { return sidebar(QStringLiteral("disk2")); });
  // The selection comes from the factory and the hover from the prepare step, on different rows,
  // so one picture shows both looks.
  r.add("controls/SideBarOutlineView/volume-selected-and-hover", [] { return sidebar(QStringLiteral("disk1s1")); },
        [](QWidget& w) { hoverRow(w, QStringLiteral("disk3")); });
  r.add("controls/QxzTableView/selected-row", formatList);
  r.add("controls/QxzCollectionView/selected-item", usbGrid);
});

}  // namespace
