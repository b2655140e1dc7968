/*
 * Turns mouse events on the table's viewport into picks. The event filter keeps the pressed row as
 * a property of the table, where the row painter reads it; a release on that same row selects it,
 * and the selection signal leads through tableViewSelectionDidChange() to the delegate. While
 * clearing_ is set that signal is ignored, so selection changes made by the view itself are not
 * reported. The panel sizes and masks itself anew for each list it shows.
 */
#include "ViewController/Main/Top/View/Menu/SideBarRightClickMenu.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Kit/ItemTreeModel.h"
#include "View/QxzTableView.h"

namespace {

constexpr int kMenuRow = 1;
constexpr int kCornerRadius = 8;
// Name of the property shared by setPressedRow() and paintMenuRow(); the painter is a free
// function and reaches the table only through its row context.
constexpr const char* kPressedRow = "vcPressedRow";
const char* const kNormalBg = "#FFFFFF";
const char* const kHoverBg = "#057AFF";
const char* const kPressBg = "#046EE5";
const char* const kNormalText = "#19314D";
const char* const kSelectedText = "#FFFFFF";
const char* const kDisabledText = "#B3B3B3";

// Pressed wins over hovered or selected, which win over the plain look. A disabled row can be
// neither lit nor pressed, so it stays white with grey text under the pointer.
void paintMenuRow(QPainter& p, const vc::kit::RowContext& c) {
  const bool enabled = c.index.data(vc::kit::ItemRole::Selectable).toBool();
  const bool lit = enabled && (c.state.hovered || c.state.selected);
  const QVariant down = c.view ? c.view->property(kPressedRow) : QVariant();
  // The isValid() test matters: an absent property converts to 0 and would show the first row as
  // pressed.
  const bool pressed = enabled && down.isValid() && down.toInt() == c.index.row();
  // A row 160 wide and 30 high gets a box of 150 by 26, which leaves a 4-point gap between
  // neighbouring boxes.
  const QRectF box = QRectF(c.rect).adjusted(SideBarRightClickMenuView::kCellMargin, 2,
                                             -SideBarRightClickMenuView::kCellMargin, -2);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(box, 4, 4);
  p.fillPath(path, QColor(colorWithHex(pressed ? kPressBg : lit ? kHoverBg : kNormalBg)));
  p.setFont(sfProFont(13));
  p.setPen(QColor(colorWithHex(!enabled ? kDisabledText : (lit || pressed) ? kSelectedText : kNormalText)));
  p.drawText(box.adjusted(10, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, c.index.data(Qt::DisplayRole).toString());
}

}  // namespace

SideBarRightClickMenuView::SideBarRightClickMenuView(QWidget* parent)
    : vc::kit::View(parent), model_(new vc::kit::ItemTreeModel(this)), table_(new QxzTableView(this)) {
  table_->setModel(model_);
  table_->setFrameShape(QFrame::NoFrame);
  // Table, viewport and style sheet are all made see-through so that the rounded white box painted
  // by draw() shows behind the rows.
  table_->setAttribute(Qt::WA_TranslucentBackground);
  table_->viewport()->setAutoFillBackground(false);
  table_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  table_->setFocusPolicy(Qt::NoFocus);
  table_->rowDelegate()->setDefaultHeight(kRowHeight);
  table_->rowDelegate()->setPainter(kMenuRow, paintMenuRow);
  connect(table_, &vc::kit::ListView::selectionDidChange, this, [this] { tableViewSelectionDidChange(); });
  // Mouse events go to the viewport, not to the table itself, so the filter has to sit there.
  table_->viewport()->installEventFilter(this);
}

int SideBarRightClickMenuView::pressedRow() const {
  const QVariant row = table_->property(kPressedRow);
  return row.isValid() ? row.toInt() : -1;
}

// A negative row stores an invalid value, which removes the property. Qt does not repaint for a
// property change, hence the explicit update.
void SideBarRightClickMenuView::setPressedRow(int row) {
  table_->setProperty(kPressedRow, row >= 0 ? QVariant(row) : QVariant());
  table_->viewport()->update();
}

bool SideBarRightClickMenuView::eventFilter(QObject* watched, QEvent* event) {
  if (watched != table_->viewport()) return vc::kit::View::eventFilter(watched, event);
  // A pick is made where the button comes up, as in any menu; while it is
  // down the row shows its pressed colour.
  const auto type = event->type();
  // Qt delivers the second press of a quick pair as a double-click event. Handling it as a press
  // lets that second click pick a row too.
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
    return vc::kit::View::eventFilter(watched, event);
  auto* mouse = static_cast<QMouseEvent*>(event);
  // Other buttons are swallowed, so a right click inside the menu neither presses nor selects a
  // row.
  if (mouse->button() != Qt::LeftButton) return true;
  // Off the rows indexAt() gives an invalid index, whose row is -1.
  const int row = table_->indexAt(mouse->position().toPoint()).row();
  if (type != QEvent::MouseButtonRelease) {
    setPressedRow(row);
    return true;
  }
  // Read before the reset on the next line, which would otherwise lose it. The reset happens on
  // every left release, also one off the rows.
  const int pressed = pressedRow();
  setPressedRow(-1);
  // Press on row 2 and release on row 3 picks nothing. The test for row >= 0 is needed because a
  // press and release both off the rows compare equal at -1.
  if (row >= 0 && row == pressed) table_->selectRow(row, false);
  return true;
}

void SideBarRightClickMenuView::setMenuModelArray(std::vector<RightMenuModel> items) {
  items_ = std::move(items);
  std::vector<vc::kit::Item> rows;
  // The index goes into the key so that two items with the same name still differ, as in "0:Open"
  // and "1:Open".
  for (size_t i = 0; i < items_.size(); ++i)
    rows.emplace_back(QString::number(i) + QLatin1Char(':') + items_[i].menuItemName, items_[i].menuItemName,
                      QVariant(), kMenuRow, kRowHeight, items_[i].enabled);
  // Replacing the rows and dropping the selection may both signal a change; the flag keeps that
  // from being taken for a pick.
  clearing_ = true;
  model_->setItems(std::move(rows));
  table_->clearSelection();
  clearing_ = false;
  update();
}

void SideBarRightClickMenuView::clearSelection() {
  setPressedRow(-1);
  clearing_ = true;
  table_->clearSelection();
  clearing_ = false;
}

void SideBarRightClickMenuView::tableViewSelectionDidChange() {
  if (clearing_) return;
  const int r = table_->selectedRow();
  if (r < 0 || r >= int(items_.size())) return;
  // A disabled item is never reported; its selection is dropped so that the row does not remain
  // chosen.
  if (!items_[size_t(r)].enabled) return clearSelection();
  if (!delegate) return;
  // The delegate may hide the panel and so replace the items: call with a copy.
  const RightMenuModel item = items_[size_t(r)];
  delegate->clickedSideBarMenuView(this, item.diskItem, item.actionType);
}

void SideBarRightClickMenuView::draw(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-point inset centres the 1-wide border on whole pixels and keeps it inside the view.
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
  painter.fillPath(box, Qt::white);
  painter.setPen(QPen(QColor(colorWithHex("#DDE5E6")), 1));
  painter.drawPath(box);
}

void SideBarRightClickMenuView::resizeEvent(QResizeEvent* event) {
  vc::kit::View::resizeEvent(event);
  // The 5 points above and below the table are the 10 that show() adds to the panel's height.
  table_->setGeometry(0, 5, width(), height() - 10);
}

SideBarRightClickMenu::SideBarRightClickMenu(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::NoDropShadowWindowHint),
      view_(new SideBarRightClickMenuView(this)) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
  setWindowTitle(QStringLiteral("SideBarRightClickMenu"));
}

void SideBarRightClickMenu::show(QPoint screenPoint, std::vector<RightMenuModel> menuItemArray) {
  if (menuItemArray.empty()) return;
  // Counted before the list is moved away below. Three items give a height of 3 * 30 + 10 = 100;
  // ten are capped at eight rows, 250, and the table scrolls to the rest.
  const int n = std::min<int>(int(menuItemArray.size()), SideBarRightClickMenuView::kMaxVisibleRows);
  const int h = n * SideBarRightClickMenuView::kRowHeight + 10;
  view_->setMenuModelArray(std::move(menuItemArray));
  view_->setGeometry(0, 0, SideBarRightClickMenuView::kWidth, h);
  // Qt places top-level windows by their top-left corner, which is where
  // the panel hangs from the click.
  setGeometry(screenPoint.x(), screenPoint.y(), SideBarRightClickMenuView::kWidth, h);
  // Without a compositor a clear window background shows black: the panel's
  // shape itself is the rounded box.
  setMask(roundedShape(size()));
  // Qualified because this class's own show() hides the inherited one.
  QWidget::show();
  raise();
}

QRegion SideBarRightClickMenu::roundedShape(QSize size) {
  QBitmap shape(size);
  // A new bitmap's contents are undefined, so it is cleared first. Bits drawn in color1 become the
  // region; those left in color0 are cut off.
  shape.fill(Qt::color0);
  QPainter p(&shape);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::color1);
  p.drawRoundedRect(QRect(QPoint(0, 0), size), kCornerRadius, kCornerRadius);
  // Painting must be finished before the bitmap is read.
  p.end();
  return QRegion(shape);
}

void SideBarRightClickMenu::hide() {
  // Done before the visibility test, so the pressed row and the selection are reset even if the
  // panel is already hidden.
  view_->clearSelection();
  if (!isVisible()) return;
  QWidget::hide();
}
