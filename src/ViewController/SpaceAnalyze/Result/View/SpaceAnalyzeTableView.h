// SpaceAnalyzeTableView: the folder list of the result window - one 62-point
// row per listed child of the folder on show, largest first, each with its
// icon, name, entry-count line (folders), size and an arrow for folders.
// Rows are painted by FileInfoTableRowView: a "#EBEDF0" rounded rectangle
// for the hovered and the selected row. The list keeps its rows in
// FileInfoListModel; the owner reacts to the selection model and to
// doubleClickedRow.
//
// Threads: main thread only.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <vector>

#include "LogicalLayer/LogicalLayerHeader/UiItem.h"

class FileInfoListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { ItemRole = Qt::UserRole + 1 };
  using QAbstractListModel::QAbstractListModel;

  void setItems(std::vector<UiItem> items);
  const std::vector<UiItem>& items() const { return items_; }
  const UiItem* itemAt(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<UiItem> items_;
};

// Paints one row; the row's texts and sizes as the Parts fix them.
class FileInfoTableRowView : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 62;
  static constexpr int kCellMargin = 8;
  static constexpr double kInsetY = 3;
  static constexpr const char* kHoverBgColorHex = "#EBEDF0";
  static constexpr int kIconSide = 36;

  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The rounded rectangle of the hover and selection look in a row's rectangle.
  static QRectF highlightRect(const QRect& row);
};

class SpaceAnalyzeTableView : public QListView {
  Q_OBJECT
 public:
  explicit SpaceAnalyzeTableView(QWidget* parent = nullptr);
  FileInfoListModel* listModel() const { return model_; }
  int selectedRow() const;

 signals:
  void doubleClickedRow(int row);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  FileInfoListModel* model_;
};
