// ContentListView: the drop-down list - a white, rounded, shadowed panel of
// texts, one per 38-point row, that tells its owner which row the user
// chose. The owner decides where it stands, how many rows show
// (listHeight) and when it goes away. Its rows (ListTableRowView) draw their
// own hover and selection highlight; a row's text is shortened with "…" to
// its width, the whole text in its tool tip.
//
// A choice is reported when the table's selection changes (a press on a
// row, or Page Up/Down, Home and End); choosing the row already chosen
// reports nothing, and the up and down arrows do not move the choice.
// Scrolling clears every visible row's hover highlight, the row under the
// pointer's too, until the pointer next enters a row or presses on it.
//
// Threads: main thread only.
#pragma once

#include <QPointer>
#include <QStringList>

#include "Kit/ItemTreeModel.h"
#include "Kit/Nib.h"
#include "Kit/RowDelegate.h"
#include "Kit/View.h"
#include "View/QxzTableView.h"

class ContentListView;

class ContentListViewDelegate {
 public:
  virtual ~ContentListViewDelegate() = default;
  // The user chose row `index` (from 0) of `list`.
  virtual void clickedListViewIndex(ContentListView* list, int index) = 0;
};

// A row of the list: its look, drawn for the table by the list's painter.
struct ListTableRowView {
  static constexpr const char* selectColorHex = "#F3F8FA";
  static constexpr double cellMargin = 5;  // the row is narrowed by this on each side
  static constexpr double insetX = 0;
  static constexpr double insetY = 3;
  static constexpr double kTitleInset = 12;  // the label's left and right margin in the row
  static constexpr int kTitleFontSize = 13;

  // The row's own frame within the table's row rectangle.
  static QRectF frame(const QRectF& tableRow);
  // The highlight of a hovered or selected row.
  static QRectF highlightRect(const QRectF& tableRow);
  static QRectF titleRect(const QRectF& tableRow);
  // Draws the row: the highlight when `highlighted`, then `text` shortened
  // to the label.
  static void paint(QPainter& painter, const QRectF& tableRow, const QString& text, bool highlighted);
};

class ContentListView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 38;
  static constexpr int kTableInset = 5;  // above and below the rows
  static constexpr int kRowKind = 1;
  // The owners' height for a list of `choices` showing at most `cap` rows.
  static int listHeight(int choices, int cap);

  explicit ContentListView(QWidget* parent = nullptr);
  ~ContentListView() override;
  static vc::kit::NibObjects makeNib();

  // Held weakly: `delegate` must be a QObject as well.
  template <class T>
  void setDelegate(T* delegate) {
    delegate_ = delegate;
    delegateObject_ = delegate;
  }
  ContentListViewDelegate* delegate() const { return delegateObject_ ? delegate_ : nullptr; }

  const QStringList& dataSourceArray() const { return dataSource_; }
  void setDataSourceArray(const QStringList& texts);

  // Outlet: the table, configured when it is set.
  QxzTableView* tableView() const { return table_; }
  void setTableView(QxzTableView* table);

  // The row whose hover highlight shows (-1: none).
  int hoveredRow() const { return hovered_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void selectionDidChange();
  void tableViewDidScroll();
  void setHovered(int row);
  void layoutTable();

  ContentListViewDelegate* delegate_ = nullptr;
  QPointer<QObject> delegateObject_;
  QStringList dataSource_;
  QPointer<QxzTableView> table_;
  vc::kit::ItemTreeModel* model_ = nullptr;
  int hovered_ = -1;
  int pointerRow_ = -1;  // the row the pointer is in, highlighted or not
};
