/*
 * Scrolls a pool of row views that a data source fills. reloadData() asks for the row count,
 * creates the views still missing, has the visible ones configured and then lays them out; surplus
 * views are hidden and kept for a later, longer list.
 */
#include "ViewController/Main/Bottom/DiskHealth/View/DiskHealthTableView.h"

#include <QScrollBar>

#include "View/ClearBackgroudScroller.h"

#include "ViewController/Main/Bottom/DiskHealth/View/DiskHealthTableRowView.h"

DiskHealthTableView::DiskHealthTableView(QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBar(new ClearBackgroudScroller(Qt::Vertical));
  setFocusPolicy(Qt::NoFocus);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  content_ = new QWidget;
  content_->setAutoFillBackground(false);
  setWidget(content_);
  // layoutRows() sets the size of the content, so the scroll area must not resize it.
  setWidgetResizable(false);
}

void DiskHealthTableView::reloadData() {
  // Without a numberOfRows callback, or with a negative count, the table is empty.
  shown_ = source_.numberOfRows ? std::max(0, source_.numberOfRows()) : 0;
  while (static_cast<int>(rows_.size()) < shown_) rows_.push_back(new DiskHealthTableRowView(content_));
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    DiskHealthTableRowView* row = rows_[size_t(i)];
    // After 30 rows, a reload with 12 hides views 12 to 29. New views need this call too, as a
    // child added to a visible parent stays hidden until it is shown.
    row->setVisible(i < shown_);
    if (i < shown_ && source_.configureRow) source_.configureRow(row, i);
  }
  layoutRows();
}

DiskHealthTableRowView* DiskHealthTableView::rowView(int index) const {
  // Checked against shown_, not the size of rows_, so that a hidden spare view is not handed out.
  return index >= 0 && index < shown_ ? rows_[size_t(index)] : nullptr;
}

void DiskHealthTableView::layoutRows() {
  const int w = viewport()->width();
  content_->resize(w, shown_ * DiskHealthTableRowView::kHeight);
  for (int i = 0; i < shown_; ++i)
    rows_[size_t(i)]->setGeometry(0, i * DiskHealthTableRowView::kHeight, w, DiskHealthTableRowView::kHeight);
}

void DiskHealthTableView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  layoutRows();
}
