// DiskHealthTableView: the SMART attribute table - a vertically scrolling
// column of DiskHealthTableRowViews, 30 points each, with no selection. Its
// data source gives the number of rows and fills each row view it hands
// out (also a reused one) at every reloadData().
//
// Threads: main thread only.
#pragma once

#include <QScrollArea>

#include <functional>
#include <vector>

class DiskHealthTableRowView;

class DiskHealthTableView : public QScrollArea {
  Q_OBJECT
 public:
  struct DataSource {
    std::function<int()> numberOfRows;
    std::function<void(DiskHealthTableRowView* row, int index)> configureRow;
  };

  explicit DiskHealthTableView(QWidget* parent = nullptr);

  void setDataSource(DataSource source) { source_ = std::move(source); }
  void reloadData();
  int numberOfRows() const { return shown_; }
  // The row view of row `index`, or null.
  DiskHealthTableRowView* rowView(int index) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutRows();

  DataSource source_;
  QWidget* content_;
  std::vector<DiskHealthTableRowView*> rows_;
  int shown_ = 0;
};
