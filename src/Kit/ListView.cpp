/*
 * Adapts QListView's selection and mouse handling to row numbers. Both ways of changing what is
 * selected from, a new model or a new selection model, end in the keeper's attach(), and the
 * keeper's changed signal is passed on as selectionDidChange(). Secondary mouse events are
 * filtered out before QListView sees them.
 */
#include "Kit/ListView.h"

#include <QMouseEvent>

namespace vc::kit {

ListView::ListView(QWidget* parent)
    : QListView(parent), keeper_(new SelectionKeeper(this)), delegate_(new RowDelegate(this)) {
  setSelectionMode(SingleSelection);
  setMouseTracking(true);
  setItemDelegate(delegate_);
  connect(keeper_, &SelectionKeeper::changed, this, &ListView::selectionDidChange);
}

// QListView's setModel() makes a fresh selection model and installs it through the virtual
// setSelectionModel(), so attach() runs there first and again here.
void ListView::setModel(QAbstractItemModel* model) {
  QListView::setModel(model);
  keeper_->attach();
}

void ListView::setSelectionModel(QItemSelectionModel* selectionModel) {
  QListView::setSelectionModel(selectionModel);
  keeper_->attach();
}

int ListView::numberOfRows() const { return model() ? model()->rowCount(rootIndex()) : 0; }

int ListView::rowAt(QPoint pos) const {
  QModelIndex i = indexAt(pos);
  return i.isValid() ? i.row() : -1;
}

// The selection model lists indexes in no promised order, so the lowest row is searched for: with
// rows 5 and 2 selected the result is 2.
int ListView::selectedRow() const {
  if (!selectionModel()) return -1;
  int best = -1;
  for (const QModelIndex& i : selectionModel()->selectedIndexes()) {
    if (best < 0 || i.row() < best) best = i.row();
  }
  return best;
}

void ListView::selectRow(int row, bool extend) {
  if (!model() || !selectionModel()) return;
  QModelIndex i = model()->index(row, modelColumn(), rootIndex());
  if (!i.isValid()) return;
  // Extending counts only where several rows may be selected. With row 2 selected, selectRow(5,
  // true) leaves 2 and 5 selected in extended mode, but only 5 in single mode.
  bool keep = extend && selectionMode() != SingleSelection && selectionMode() != NoSelection;
  selectionModel()->setCurrentIndex(i, keep ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
}

void ListView::deselectRow(int row) {
  if (!model() || !selectionModel()) return;
  QModelIndex i = model()->index(row, modelColumn(), rootIndex());
  // Only the selection changes here; the current index stays where it was.
  if (i.isValid()) selectionModel()->select(i, QItemSelectionModel::Deselect);
}

QItemSelectionModel::SelectionFlags ListView::selectionCommand(const QModelIndex& index, const QEvent* event) const {
  if (index.isValid() && !(index.flags() & Qt::ItemIsSelectable)) return QItemSelectionModel::NoUpdate;
  return QListView::selectionCommand(index, event);
}

void ListView::mousePressEvent(QMouseEvent* event) {
  if (isSecondaryMouseEvent(event)) {
    rightMouseDown(event);
    return;
  }
  QListView::mousePressEvent(event);
}

void ListView::mouseReleaseEvent(QMouseEvent* event) {
  // QListView never got the matching press, so the release is withheld from it as well.
  if (isSecondaryMouseEvent(event)) return;
  QListView::mouseReleaseEvent(event);
}

void ListView::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt sends the second press of a quick pair as a double click instead of a press, so it is
  // handled as one.
  if (isSecondaryMouseEvent(event)) {
    rightMouseDown(event);
    return;
  }
  QListView::mouseDoubleClickEvent(event);
}

void ListView::mouseMoveEvent(QMouseEvent* event) {
  if (isSecondaryMouseEvent(event)) return;
  QListView::mouseMoveEvent(event);
}

}  // namespace vc::kit
