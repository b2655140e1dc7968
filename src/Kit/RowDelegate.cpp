/*
 * Looks up a painting function by the item's kind and calls it with the cell's rectangle, index
 * and state, falling back to Qt's drawing when none is registered.
 */
#include "Kit/RowDelegate.h"

#include "Kit/ItemTreeModel.h"

namespace vc::kit {

RowDelegate::RowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void RowDelegate::setPainter(int kind, Painter painter) { painters_[kind] = std::move(painter); }

RowState RowDelegate::stateOf(const QStyleOptionViewItem& option) {
  RowState s;
  s.selected = option.state.testFlag(QStyle::State_Selected);
  s.hovered = option.state.testFlag(QStyle::State_MouseOver);
  s.focused = option.state.testFlag(QStyle::State_HasFocus);
  s.enabled = option.state.testFlag(QStyle::State_Enabled);
  return s;
}

void RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // An item without a kind reads as 0, and so gets the painter registered for 0, if there is one.
  auto it = painters_.find(index.data(ItemRole::Kind).toInt());
  if (it == painters_.end()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // Saving and restoring keeps a painter's pen, font and clip from leaking into the next row.
  painter->save();
  painter->setClipRect(option.rect);
  it->second(*painter, RowContext{option.rect, index, stateOf(option), option.widget});
  painter->restore();
}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  int height = index.data(ItemRole::Height).toInt();
  // A height of 40 is used as is; a missing, zero or negative one gives the default.
  size.setHeight(height > 0 ? height : defaultHeight_);
  return size;
}

}  // namespace vc::kit
