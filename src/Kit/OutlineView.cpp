/*
 * Numbers the visible rows of a tree by walking them from the top, and filters mouse input so that
 * only primary clicks reach Qt's selection code. No row table is kept: itemAtRow() and
 * rowForItem() step through indexBelow() on each call, so row numbers go stale as soon as an item
 * is expanded, collapsed or moved, and a lookup costs time in proportion to the row. A substitute
 * scroller is coupled to the tree's hidden bar by signals in both directions, while
 * layoutScroller() copies the range and places it.
 */
#include "Kit/OutlineView.h"

#include <QHeaderView>
#include <QMouseEvent>

#include <algorithm>

namespace vc::kit {

OutlineView::OutlineView(QWidget* parent)
    : QTreeView(parent), keeper_(new SelectionKeeper(this)), delegate_(new RowDelegate(this)) {
  setHeaderHidden(true);
  setExpandsOnDoubleClick(false);
  setSelectionMode(SingleSelection);
  setSelectionBehavior(SelectRows);
  setMouseTracking(true);
  setItemDelegate(delegate_);
  // Relayed from the keeper rather than from the selection model, because the selection model is
  // replaced whenever a model is set.
  connect(keeper_, &SelectionKeeper::changed, this, &OutlineView::selectionDidChange);
}

void OutlineView::setModel(QAbstractItemModel* model) {
  QTreeView::setModel(model);
  // Qt gives the view a new selection model inside setModel(), so the keeper has to attach after
  // the base call.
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
  // With A expanded over A1 and followed by B, row 2 steps A, A1, B. Past the last row
  // indexBelow() turns invalid, which ends the loop and is returned as is.
  for (int r = 0; i.isValid() && r < row; ++r) i = indexBelow(i);
  return i;
}

int OutlineView::rowForItem(const QModelIndex& item) const {
  if (!item.isValid() || !model()) return -1;
  // The walk goes down column 0, so an index from another column has to be moved there to compare
  // equal. An item under a collapsed parent is never met and yields -1.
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
    // selectedRows() promises no visual order, so the smallest number is searched for: rows 5, 2
    // and -1 (selected but not shown) give 2.
    if (r >= 0 && (best < 0 || r < best)) best = r;
  }
  return best;
}

void OutlineView::selectRow(int row, bool extend) {
  QModelIndex i = itemAtRow(row);
  if (!i.isValid() || !selectionModel()) return;
  // The selection model knows nothing of the view's mode, so `extend` is checked against it here;
  // in single selection the earlier row is cleared regardless.
  bool keep = extend && selectionMode() != SingleSelection && selectionMode() != NoSelection;
  auto flags = (keep ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) | QItemSelectionModel::Rows;
  selectionModel()->setCurrentIndex(i, flags);
}

void OutlineView::deselectRow(int row) {
  QModelIndex i = itemAtRow(row);
  if (!i.isValid() || !selectionModel()) return;
  // Only the selection changes; the current index stays where it was.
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
  // NoUpdate is needed because the default command for a plain click would clear the earlier
  // selection even though this item cannot take its place.
  if (index.isValid() && !(index.flags() & Qt::ItemIsSelectable)) return QItemSelectionModel::NoUpdate;
  return QTreeView::selectionCommand(index, event);
}

void OutlineView::mousePressEvent(QMouseEvent* event) {
  // Returning before the base call leaves both the current index and the selection untouched.
  if (isSecondaryMouseEvent(event)) {
    rightMouseDown(event);
    return;
  }
  QTreeView::mousePressEvent(event);
}

void OutlineView::mouseReleaseEvent(QMouseEvent* event) {
  // The tree never saw the press, so it must not see the matching release.
  if (isSecondaryMouseEvent(event)) return;
  QTreeView::mouseReleaseEvent(event);
}

void OutlineView::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt sends a double click in place of the second press, so two quick secondary presses still
  // give two rightMouseDown() calls.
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

void OutlineView::setVerticalScroller(QScrollBar* scroller, int thickness) {
  delete scroller_.data();
  scroller_ = scroller;
  scrollerThickness_ = thickness;
  if (!scroller) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setStretchLastSection(true);
    return;
  }
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setOrientation(Qt::Vertical);
  scroller->setParent(this);
  QScrollBar* bar = verticalScrollBar();
  // The scroller is the context of this connection, so deleting it also ends the calls to
  // layoutScroller().
  connect(bar, &QScrollBar::rangeChanged, scroller, [this] { layoutScroller(); });
  connect(bar, &QScrollBar::valueChanged, scroller, &QScrollBar::setValue);
  // The two value connections cannot loop for ever: setValue() emits only when the value really
  // changes.
  connect(scroller, &QScrollBar::valueChanged, bar, &QScrollBar::setValue);
  layoutScroller();
}

void OutlineView::layoutScroller() {
  // Changing the column width can alter the bar's range, whose signal leads back here; the flag
  // stops that nested call.
  if (!scroller_ || layingOut_) return;
  layingOut_ = true;
  QScrollBar* bar = verticalScrollBar();
  const bool needed = bar->maximum() > bar->minimum();
  // The tree sets its own viewport margins, so the rows are narrowed instead:
  // the column ends where the scroller begins.
  header()->setStretchLastSection(!needed);
  if (needed) setColumnWidth(0, std::max(0, viewport()->width() - scrollerThickness_));
  const QRect area = contentsRect();
  // QRect::right() is the last pixel inside, hence the + 1: an area 300 wide from 0 has right()
  // 299, and a thickness of 12 puts the scroller at x = 288.
  scroller_->setGeometry(area.right() + 1 - scrollerThickness_, area.top(), scrollerThickness_, area.height());
  scroller_->setPageStep(bar->pageStep());
  scroller_->setSingleStep(bar->singleStep());
  // The range goes before the value, since setValue() clamps to the range in force.
  scroller_->setRange(bar->minimum(), bar->maximum());
  scroller_->setValue(bar->value());
  scroller_->setVisible(needed);
  scroller_->raise();
  layingOut_ = false;
}

void OutlineView::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  layoutScroller();
}

}  // namespace vc::kit
