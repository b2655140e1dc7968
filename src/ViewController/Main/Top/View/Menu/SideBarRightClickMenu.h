// The sidebar's right-click menu: a small floating panel of its own, not a
// system menu. SideBarRightClickMenu is the panel - a frameless tool window
// that never takes the focus, so the sidebar keeps its selection and the
// main window stays key - and SideBarRightClickMenuView its content: a white
// box with rounded corners whose table lists the items, 30 points a row, at
// most eight rows before it scrolls. A pick is reported to the view's
// delegate with the item's node and action.
//
// A row shows its pressed colour while the left button is down on it, and is
// picked when the button comes up on the same row. The panel is shaped to its
// rounded box (a window mask), so no compositor is needed for its corners.
//
// The table's selection is cleared whenever the panel is shown or hidden,
// so the next showing starts with no item chosen and a pick of the row at
// the same place as the last one is reported too.
//
// Threads: main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

#include "Kit/View.h"
#include "ViewController/Main/Top/Model/SidebarModels.h"

class QxzTableView;
class SideBarRightClickMenuView;
namespace vc::kit {
class ItemTreeModel;
}

class SideBarRightClickMenuViewDelegate {
 public:
  virtual ~SideBarRightClickMenuViewDelegate() = default;
  virtual void clickedSideBarMenuView(SideBarRightClickMenuView* view, const SidebarItem& diskItem,
                                      SideBarRightClickMenuActionType actionType) = 0;
};

class SideBarRightClickMenuView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 30;
  static constexpr int kCellMargin = 5;
  static constexpr int kMaxVisibleRows = 8;
  static constexpr int kWidth = 160;

  explicit SideBarRightClickMenuView(QWidget* parent = nullptr);

  SideBarRightClickMenuViewDelegate* delegate = nullptr;

  const std::vector<RightMenuModel>& menuModelArray() const { return items_; }
  void setMenuModelArray(std::vector<RightMenuModel> items);
  QxzTableView* tableView() const { return table_; }
  void clearSelection();
  // The row the left button is down on; -1 when none.
  int pressedRow() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void draw(QPainter& painter) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void tableViewSelectionDidChange();
  void setPressedRow(int row);

  std::vector<RightMenuModel> items_;
  vc::kit::ItemTreeModel* model_;
  QxzTableView* table_;
  bool clearing_ = false;
};

class SideBarRightClickMenu : public QWidget {
  Q_OBJECT
 public:
  explicit SideBarRightClickMenu(QWidget* parent = nullptr);

  SideBarRightClickMenuView* sideBarRightClickMenuView() const { return view_; }
  const std::vector<RightMenuModel>& menuModelArray() const { return view_->menuModelArray(); }

  // Shows the items with the panel's top-left corner at `screenPoint`;
  // an empty list changes nothing.
  void show(QPoint screenPoint, std::vector<RightMenuModel> menuItemArray);
  // Hides a visible panel.
  void hide();
  // The panel's shape at `size`: a box with the menu's rounded corners.
  static QRegion roundedShape(QSize size);

 private:
  SideBarRightClickMenuView* view_;
};
