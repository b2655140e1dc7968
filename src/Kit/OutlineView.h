// OutlineView: the Kit's outline view, a QTreeView that behaves as the
// platform's: rows are numbered top to bottom over the items shown (-1:
// none), the selection survives a model reset when its items are still
// there (SelectionKeeper), selectionDidChange() tells real changes only, and
// a press of the right (or any other than the left) button changes no
// selection - it goes to rightMouseDown() instead. A double click does not
// expand an item. Rows are drawn by a RowDelegate.
//
// A scroller of the Kit can stand in for the tree's own bar: it lies at the
// view's right edge only while there is something to scroll, and the rows
// are then laid out to the width left of it, so it never covers a row.
//
// Threads: main thread only.
#pragma once

#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTreeView>

#include "Kit/RowDelegate.h"
#include "Kit/SelectionKeeper.h"

namespace vc::kit {

class OutlineView : public QTreeView {
  Q_OBJECT
 public:
  explicit OutlineView(QWidget* parent = nullptr);

  void setModel(QAbstractItemModel* model) override;
  void setSelectionModel(QItemSelectionModel* selectionModel) override;
  RowDelegate* rowDelegate() const { return delegate_; }

  int numberOfRows() const;
  // The row at `pos` in the viewport's coordinates; -1 when none.
  int rowAt(QPoint pos) const;
  QModelIndex itemAtRow(int row) const;
  int rowForItem(const QModelIndex& item) const;
  // The first selected row; -1 when none.
  int selectedRow() const;
  // Selects `row`, keeping the rows selected before when `extend` and the
  // view allows more than one.
  void selectRow(int row, bool extend);
  void deselectRow(int row);
  // Expands `item` (every top-level item when invalid), and every item
  // below it when `expandChildren`.
  void expandItem(const QModelIndex& item, bool expandChildren);

  // Shows `scroller` (the view takes it) `thickness` points wide in place of
  // the tree's vertical bar, which goes on doing the scrolling unseen.
  void setVerticalScroller(QScrollBar* scroller, int thickness);
  QScrollBar* verticalScroller() const { return scroller_; }

 signals:
  void selectionDidChange();

 protected:
  // A press of a button other than the left one; the default passes it on
  // to the parent.
  virtual void rightMouseDown(QMouseEvent* event) { event->ignore(); }

  // A click on an item that cannot be selected leaves the selection alone.
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event = nullptr) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutScroller();

  SelectionKeeper* keeper_;
  RowDelegate* delegate_;
  QPointer<QScrollBar> scroller_;
  int scrollerThickness_ = 0;
  bool layingOut_ = false;
};

}  // namespace vc::kit
