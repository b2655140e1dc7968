/*
 * Builds a ready-made sidebar outline from a fixed tree of categories, disks and volumes. The
 * number that marks an item's kind in the tree is also the key under which its row painter is
 * registered, and this ties the data to the drawing. Names reach the painters through the display
 * role, sizes through a small value type packed into the item. The outline gets its model first,
 * then its look and painters, and is expanded before a row is selected.
 */
#include "SidebarSample.h"

#include <QPainter>

#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Kit/Bundle.h"
#include "Kit/ItemTreeModel.h"
#include "View/SideBarOutlineView.h"

namespace {

using vc::kit::Item;
using vc::kit::RowContext;
namespace ItemRole = vc::kit::ItemRole;

// These numbers go both into the items of deviceTree() and into setPainter() in sidebarSample(),
// so a new kind needs a painter there as well as items that use it.
enum Kind { kCategory = 1, kDisk = 2, kVolume = 3 };

struct Device {
  QString size;
};

}  // namespace

// The macro specialises a Qt template and has to stand at global scope, which is why the unnamed
// namespace closes before it and opens again after it.
Q_DECLARE_METATYPE(Device)

namespace {

QColor hex(const char* h) { return colorWithHex(QLatin1String(h)); }

void background(QPainter& p, const RowContext& row) {
  // Selection is tested before hover, so a row that is both gets the selected colour.
  QColor fill = row.state.selected  ? hex(AppConstants::sidebarCellSelectedBgHex)
                : row.state.hovered ? hex(AppConstants::sidebarCellHoverBgHex)
                                    : QColor(Qt::transparent);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(row.rect).adjusted(8, 1, -8, -1), AppConstants::radius6, AppConstants::radius6);
}

void category(QPainter& p, const RowContext& row) {
  p.setFont(sfProMediumFont(11));
  p.setPen(hex(AppConstants::sidebarTitleHex));
  p.drawText(QRect(row.rect).adjusted(16, 0, -8, -2), Qt::AlignLeft | Qt::AlignBottom,
             row.index.data(Qt::DisplayRole).toString());
}

// Draws both disks and volumes. A disk's icon starts at 16 and its name 30 further on, at 46,
// which is where a volume's name starts too; the names therefore line up and only the icon and the
// font weight tell the levels apart.
void device(QPainter& p, const RowContext& row, bool disk) {
  background(p, row);
  QRect r = row.rect;
  int x = r.left() + (disk ? 16 : 46);
  if (disk) {
    QImage icon = vc::kit::Bundle::main().image(QStringLiteral("icon_leftbar_disk_normal"), QSize(24, 24));
    p.drawImage(QPoint(x, r.center().y() - 12), icon);
    x += 30;
  }
  // If the item held some other type, value() would give a default Device, and the empty size text
  // would take no width.
  Device d = row.index.data(ItemRole::Value).value<Device>();
  QFont sizeFont = sfProFont(11);
  int sizeWidth = QFontMetrics(sizeFont).horizontalAdvance(d.size);
  QFont nameFont = disk ? sfProMediumFont(13) : sfProFont(13);
  // The name gets what the size text leaves over, so the size is measured first. In a row from 0
  // to 239 with a size text 40 wide, the name starts at 46 and is 239 - 16 - 40 - 8 - 46 = 129
  // wide.
  QRect name(x, r.top(), r.right() - 16 - sizeWidth - 8 - x, r.height());
  p.setFont(nameFont);
  p.setPen(hex(AppConstants::blackColorHex));
  p.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetrics(nameFont).elidedText(row.index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                               name.width()));
  p.setFont(sizeFont);
  p.setPen(hex(AppConstants::grayColorHex));
  p.drawText(QRect(r.right() - 16 - sizeWidth, r.top(), sizeWidth, r.height()), Qt::AlignRight | Qt::AlignVCenter,
             d.size);
}

// Nesting comes from the children lists alone, not from the keys: disk1s1 sits under disk0 here.
// The keys are what a caller passes to sidebarSample() to select a row.
std::vector<Item> deviceTree() {
  auto disk = [](QString key, QString name, QString size, std::vector<Item> volumes) {
    Item i(key, name, QVariant::fromValue(Device{size}), kDisk, 40);
    i.children = std::move(volumes);
    return i;
  };
  auto volume = [](QString key, QString name, QString size) {
    return Item(key, name, QVariant::fromValue(Device{size}), kVolume, 32);
  };
  Item external(QStringLiteral("external"), QStringLiteral("External"), {}, kCategory, 28, false);
  external.children.push_back(disk(QStringLiteral("disk2"), QStringLiteral("SanDisk Extreme"), QStringLiteral("1 TB"),
                                   {volume(QStringLiteral("disk2s2"), QStringLiteral("Photos"), QStringLiteral("500 GB")),
                                    volume(QStringLiteral("disk2s3"), QStringLiteral("Backup"), QStringLiteral("320 GB")),
                                    volume(QStringLiteral("disk2s4"), QStringLiteral("Windows Transfer"),
                                           QStringLiteral("180 GB"))}));
  external.children.push_back(disk(QStringLiteral("disk3"), QStringLiteral("USB Stick"), QStringLiteral("32 GB"),
                                   {volume(QStringLiteral("disk3s1"), QStringLiteral("UNTITLED"),
                                           QStringLiteral("32 GB"))}));
  Item internal(QStringLiteral("internal"), QStringLiteral("Internal"), {}, kCategory, 28, false);
  internal.children.push_back(disk(QStringLiteral("disk0"), QStringLiteral("APPLE SSD AP0512Q"),
                                   QStringLiteral("500 GB"),
                                   {volume(QStringLiteral("disk1s1"), QStringLiteral("Macintosh HD"),
                                           QStringLiteral("494 GB")),
                                    volume(QStringLiteral("disk1s2"), QStringLiteral("Macintosh HD - Data"),
                                           QStringLiteral("494 GB"))}));
  return {external, internal};
}

}  // namespace

SideBarOutlineView* sidebarSample(QWidget* parent, const QString& selectedKey) {
  // With a null parent the outline belongs to the caller.
  auto* outline = new SideBarOutlineView(parent);
  auto* model = new vc::kit::ItemTreeModel(outline);
  model->setItems(deviceTree());
  outline->setModel(model);
  outline->setFrameShape(QFrame::NoFrame);
  outline->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outline->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The painters make the nesting themselves with their offsets of 16 and 46, so the view adds
  // neither indentation nor branch marks.
  outline->setIndentation(0);
  outline->setRootIsDecorated(false);
  QPalette pal = outline->palette();
  pal.setColor(QPalette::Base, hex(AppConstants::sidebarBgHex));
  // Keeps the palette's highlight from showing around the rounded fill that background() draws.
  pal.setColor(QPalette::Highlight, Qt::transparent);
  outline->setPalette(pal);
  outline->rowDelegate()->setPainter(kCategory, category);
  outline->rowDelegate()->setPainter(kDisk, [](QPainter& p, const RowContext& r) { device(p, r, true); });
  outline->rowDelegate()->setPainter(kVolume, [](QPainter& p, const RowContext& r) { device(p, r, false); });
  // Comes before the selection, so the parents of the selected item are already open when its row
  // is looked up.
  outline->expandItem({}, true);
  if (!selectedKey.isEmpty()) outline->selectRow(outline->rowForItem(model->indexOfKey(selectedKey)), false);
  return outline;
}
