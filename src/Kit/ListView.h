// ListView: the Kit's table (and, in icon mode, collection) view, a
// QListView that behaves as the platform's: rows are the model's top-level
// items (-1: none), the selection survives a model reset when its items are
// still there (SelectionKeeper), selectionDidChange() tells real changes
// only, and a press of a button other than the left one changes no
// selection - it goes to rightMouseDown() instead. Rows are drawn by a
// RowDelegate.
//
// Threads: main thread only.
#pragma once

#include <QListView>
#include <QMouseEvent>

#include "Kit/RowDelegate.h"
#include "Kit/SelectionKeeper.h"

namespace vc::kit {

class ListView : public QListView {
  Q_OBJECT
 public:
  explicit ListView(QWidget* parent = nullptr);

  void setModel(QAbstractItemModel* model) override;
  void setSelectionModel(QItemSelectionModel* selectionModel) override;
  RowDelegate* rowDelegate() const { return delegate_; }

  int numberOfRows() const;
  // The row at `pos` in the viewport's coordinates; -1 when none.
  int rowAt(QPoint pos) const;
  int selectedRow() const;
  void selectRow(int row, bool extend);
  void deselectRow(int row);

 signals:
  void selectionDidChange();

 protected:
  virtual void rightMouseDown(QMouseEvent* event) { event->ignore(); }

  // A click on an item that cannot be selected leaves the selection alone.
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event = nullptr) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  SelectionKeeper* keeper_;
  RowDelegate* delegate_;
};

}  // namespace vc::kit
