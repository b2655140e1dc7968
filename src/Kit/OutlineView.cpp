#include "Kit/OutlineView.h"

#include <QMouseEvent>

namespace vc::kit {

OutlineView::OutlineView(QWidget* parent)
    : QTreeView(parent), keeper_(new SelectionKeeper(this)), delegate_(new RowDelegate(this)) {
  setHeaderHidden(true);
  setExpandsOnDoubleClick(false);
  setSelectionMode(SingleSelection);
  setSelectionBehavior(SelectRows);
  setMouseTracking(true);
  setItemDelegate(delegate_);
  connect(keeper_, &SelectionKeeper::changed, this, &OutlineView::selectionDidChange);
}

void OutlineView::setModel(QAbstractItemModel* model) {
  QTreeView::setModel(model);
  keeper_->attach();
}

void OutlineView::setSelectionModel(QItemSelectionModel* selectionModel) {
  QTreeView::setSelectionModel(selectionModel);
  keeper_->attach();
}

int OutlineView::numberOfRows() const {
  int n = 0;
  for (QModelIndex i = itemAtRow(0); i.isValid(); i = indexBelow(i)) ++n;
  return n;
}

int OutlineView::rowAt(QPoint pos) const { return rowForItem(indexAt(pos)); }

QModelIndex OutlineView::itemAtRow(int row) const {
  if (!model() || row < 0) return {};
  QModelIndex i = model()->index(0, 0, rootIndex());
  for (int r = 0; i.isValid() && r < row; ++r) i = indexBelow(i);
  return i;
}

int OutlineView::rowForItem(const QModelIndex& item) const {
  if (!item.isValid() || !model()) return -1;
  QModelIndex target = item.siblingAtColumn(0);
  int r = 0;
  for (QModelIndex i = itemAtRow(0); i.isValid(); i = indexBelow(i), ++r) {
    if (i == target) return r;
  }
  return -1;
}

int OutlineView::selectedRow() const {
  if (!selectionModel()) return -1;
  int best = -1;
  for (const QModelIndex& i : selectionModel()->selectedRows()) {
    int r = rowForItem(i);
    if (r >= 0 && (best < 0 || r < best)) best = r;
  }
  return best;
}

void OutlineView::selectRow(int row, bool extend) {
  QModelIndex i = itemAtRow(row);
  if (!i.isValid() || !selectionModel()) return;
  bool keep = extend && selectionMode() != SingleSelection && selectionMode() != NoSelection;
  auto flags = (keep ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) | QItemSelectionModel::Rows;
  selectionModel()->setCurrentIndex(i, flags);
}

void OutlineView::deselectRow(int row) {
  QModelIndex i = itemAtRow(row);
  if (!i.isValid() || !selectionModel()) return;
  selectionModel()->select(i, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

void OutlineView::expandItem(const QModelIndex& item, bool expandChildren) {
  if (!item.isValid()) {
    if (expandChildren) {
      expandAll();
      return;
    }
    for (int r = 0; model() && r < model()->rowCount(rootIndex()); ++r) expand(model()->index(r, 0, rootIndex()));
    return;
  }
  expandChildren ? expandRecursively(item) : expand(item);
}

QItemSelectionModel::SelectionFlags OutlineView::selectionCommand(const QModelIndex& index, const QEvent* event) const {
  if (index.isValid() && !(index.flags() & Qt::ItemIsSelectable)) return QItemSelectionModel::NoUpdate;
  return QTreeView::selectionCommand(index, event);
}

void OutlineView::mousePressEvent(QMouseEvent* event) {
  if (isSecondaryMouseEvent(event)) {
    rightMouseDown(event);
    return;
  }
  QTreeView::mousePressEvent(event);
}

void OutlineView::mouseReleaseEvent(QMouseEvent* event) {
  if (isSecondaryMouseEvent(event)) return;
  QTreeView::mouseReleaseEvent(event);
}

void OutlineView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (isSecondaryMouseEvent(event)) {
    rightMouseDown(event);
    return;
  }
  QTreeView::mouseDoubleClickEvent(event);
}

void OutlineView::mouseMoveEvent(QMouseEvent* event) {
  if (isSecondaryMouseEvent(event)) return;
  QTreeView::mouseMoveEvent(event);
}

}  // namespace vc::kit
