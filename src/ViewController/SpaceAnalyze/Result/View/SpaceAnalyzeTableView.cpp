/*
 * Lists the children of a folder: the model holds the entries, hands the delegate a raw pointer to
 * one of them through ItemRole, and the delegate paints the row from that entry. The view ties the
 * two together and reports the selected row and double clicks by row number. Entry pointers last
 * only until the next setItems, so they must not be kept beyond the call that fetched them.
 */
#include "ViewController/SpaceAnalyze/Result/View/SpaceAnalyzeTableView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Kit/Bundle.h"
#include "ViewController/SpaceAnalyze/Result/VC/SpaceAnalyzeTexts.h"
#include "ViewController/SpaceAnalyze/Result/View/SpaceAnalyzeLook.h"

using SpaceAnalyzeLook::hex;

void FileInfoListModel::setItems(std::vector<UiItem> items) {
  // The swap sits inside a model reset because old indexes and entry pointers die with the old
  // vector. Qt's selection model is emptied by the reset without a selection signal, so an owner
  // has to refresh whatever depends on the selection itself.
  beginResetModel();
  items_ = std::move(items);
  endResetModel();
}

const UiItem* FileInfoListModel::itemAt(int row) const {
  // A row outside the list, such as the -1 that selectedRow returns for no selection, gives
  // nullptr instead of an out-of-range access.
  return row >= 0 && size_t(row) < items_.size() ? &items_[size_t(row)] : nullptr;
}

// A valid parent means a row of this list, and rows have no children of their own.
int FileInfoListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(items_.size()); }

QVariant FileInfoListModel::data(const QModelIndex& index, int role) const {
  const UiItem* item = itemAt(index.row());
  if (!item || !index.isValid()) return {};
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return QString::fromStdString(item->name);
  // The pointer travels as const void*, so UiItem needs no metatype of its own; a reader has to
  // ask for exactly that type, as paint does.
  if (role == ItemRole) return QVariant::fromValue(static_cast<const void*>(item));
  return {};
}

QRectF FileInfoTableRowView::highlightRect(const QRect& row) {
  return QRectF(row).adjusted(kCellMargin, kInsetY, -kCellMargin, -kInsetY);
}

QSize FileInfoTableRowView::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return QSize(200, kRowHeight);
}

void FileInfoTableRowView::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* item = static_cast<const UiItem*>(index.data(FileInfoListModel::ItemRole).value<const void*>());
  if (!item) return;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const QRectF box = highlightRect(option.rect);
  if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
    QPainterPath shape;
    shape.addRoundedRect(box, AppConstants::radius6, AppConstants::radius6);
    p->fillPath(shape, hex(kHoverBgColorHex));
  }
  const double left = box.left() + 10;
  p->drawPixmap(QPointF(left, box.center().y() - kIconSide / 2.0), SpaceAnalyzeLook::iconFor(*item, kIconSide));
  const QFont sizeFont = sfProFont(13);
  const QString size = SpaceAnalyzeTexts::sizeText(item->size);
  const double sizeWidth = QFontMetricsF(sizeFont).horizontalAdvance(size) + 3;
  // The row is laid out from both ends, and the name gets what is left between icon and size. The
  // arrow's 16 pixels are kept free for documents too, so the sizes line up. In a row 300 wide the
  // box runs from 8 to 292, the arrow starts at 266 and the text at 64; a sizeWidth of 50 puts the
  // size at 208 and leaves 134 for the name.
  const double arrowLeft = box.right() - 10 - 16;
  const double textLeft = left + kIconSide + 10;
  const double sizeLeft = arrowLeft - 8 - sizeWidth;
  if (item->type == 1) {
    const QImage arrow = vc::kit::Bundle::main().image(QStringLiteral("icon_space_arrow"), QSize(16, 16));
    p->drawImage(QPointF(arrowLeft, box.center().y() - 8), arrow);
  }
  p->setFont(sizeFont);
  p->setPen(hex(AppConstants::grayColorHex));
  p->drawText(QRectF(sizeLeft, box.top(), sizeWidth, box.height()), Qt::AlignRight | Qt::AlignVCenter, size);
  const QFont nameFont = sfProMediumFont(13);
  const int nameWidth = int(sizeLeft - 10 - textLeft);
  const QString name = SpaceAnalyzeLook::elided(QString::fromStdString(item->name), nameFont, nameWidth);
  const std::optional<QString> subtitle = SpaceAnalyzeTexts::rowSubtitle(*item);
  p->setFont(nameFont);
  p->setPen(hex(AppConstants::blackColorHex));
  // With a subtitle, two lines of 18 share the row: the name ends 1 above the centre and the
  // subtitle starts 1 below it. Without one, the name is centred over the full height.
  if (subtitle) {
    p->drawText(QRectF(textLeft, box.center().y() - 19, nameWidth, 18), Qt::AlignLeft | Qt::AlignVCenter, name);
    p->setFont(sfProFont(13));
    p->setPen(hex(AppConstants::grayColorHex));
    p->drawText(QRectF(textLeft, box.center().y() + 1, nameWidth, 18), Qt::AlignLeft | Qt::AlignVCenter, *subtitle);
  } else {
    p->drawText(QRectF(textLeft, box.top(), nameWidth, box.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
  }
  p->restore();
}

SpaceAnalyzeTableView::SpaceAnalyzeTableView(QWidget* parent) : QListView(parent), model_(new FileInfoListModel(this)) {
  setObjectName(QStringLiteral("tableView"));
  setModel(model_);
  setItemDelegate(new FileInfoTableRowView(this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setMouseTracking(true);
  setFrameShape(QFrame::NoFrame);
  // This holds because sizeHint gives each row the same height; rows of differing height would
  // need it off.
  setUniformItemSizes(true);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::NoFocus);
  viewport()->setAutoFillBackground(false);
  // A thin overlay-like scroller without arrows, as the platform's list shows.
  setStyleSheet(QStringLiteral(
      "QListView { background: transparent; }"
      "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 1px 2px 0; }"
      "QScrollBar::handle:vertical { background: rgba(0, 0, 0, 0.22); border-radius: 3px; min-height: 32px; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
}

int SpaceAnalyzeTableView::selectedRow() const {
  const QModelIndexList rows = selectionModel()->selectedRows();
  // Single selection mode means the first selected row is the only one.
  return rows.isEmpty() ? -1 : rows.first().row();
}

void SpaceAnalyzeTableView::mouseDoubleClickEvent(QMouseEvent* event) {
  QListView::mouseDoubleClickEvent(event);
  // The index is looked up after the base class has run, so a slot that changed the rows during
  // that call cannot leave it stale. A double click below the last row finds no valid index and
  // emits nothing.
  const QModelIndex index = indexAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && index.isValid()) emit doubleClickedRow(index.row());
}
