/*
 * Builds a panel around a table and turns the table's selection and pointer events into a reported
 * choice and a hover highlight. setTableView() wires the model, the row painter, the viewport
 * filter and the signals; setDataSourceArray() then fills the model. Hover is kept in two parts,
 * the row the pointer is in and the row highlighted, because scrolling clears the second while the
 * first is still tracked.
 */
#include "View/ContentListView.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/ViewExtension.h"
#include "Kit/Layer.h"
#include "View/TextTruncation.h"
#include "View/Theme.h"
#include "View/TransparentScroller.h"

QRectF ListTableRowView::frame(const QRectF& tableRow) {
  return tableRow.adjusted(cellMargin, 0, -cellMargin, 0);
}

// For a table row 200 wide and 38 high, the highlight spans x 5 to 195 and y 3 to 35, which leaves
// 6 points between the highlights of neighbouring rows.
QRectF ListTableRowView::highlightRect(const QRectF& tableRow) {
  return frame(tableRow).adjusted(insetX, insetY, -insetX, -insetY);
}

// Measured from the narrowed frame: in a row 200 wide the label spans x 17 to 183.
QRectF ListTableRowView::titleRect(const QRectF& tableRow) {
  return frame(tableRow).adjusted(kTitleInset, 0, -kTitleInset, 0);
}

void ListTableRowView::paint(QPainter& painter, const QRectF& tableRow, const QString& text, bool highlighted) {
  const Theme& theme = Theme::standard();
  if (highlighted) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);  // the outline is the fill's own colour
    painter.setBrush(theme.listHighlight);
    painter.drawRoundedRect(highlightRect(tableRow), AppConstants::radius6, AppConstants::radius6);
  }
  QFont font = sfProFont(kTitleFontSize);
  QRectF label = titleRect(tableRow);
  painter.setFont(font);
  painter.setPen(theme.primaryText);
  painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   truncateForField(text, label.width(), font));
}

// Three choices with a cap of 5 give 3 * 38 + 10 = 124; a zero or negative count leaves the 10
// points of inset.
int ContentListView::listHeight(int choices, int cap) {
  return std::max(0, std::min(choices, cap)) * kRowHeight + 2 * kTableInset;
}

ContentListView::ContentListView(QWidget* parent) : View(parent) {
  const Theme& theme = Theme::standard();
  setupWithBorder(this, AppConstants::radius6, theme.white, theme.listBorder, 1);
  vc::kit::Layer& l = layer();
  l.setShadowColor(theme.listShadow);
  l.setShadowOpacity(theme.listShadowOpacity);
  l.setShadowOffset(QPointF(0, 1));  // one point downwards
  l.setShadowRadius(6);
  l.setMasksToBounds(false);  // so that the shadow shows outside the panel
}

ContentListView::~ContentListView() = default;

vc::kit::NibObjects ContentListView::makeNib() {
  auto list = std::make_unique<ContentListView>();
  // The table is a child of the list, so whoever holds the list owns both.
  list->setTableView(new QxzTableView(list.get()));
  return vc::kit::NibObjects::of(std::move(list));
}

void ContentListView::setTableView(QxzTableView* table) {
  table_ = table;
  if (!table) return;
  model_ = new vc::kit::ItemTreeModel(table);
  table->setModel(model_);
  table->rowDelegate()->setDefaultHeight(kRowHeight);
  // The painter reads hovered_ at each drawing, so setHovered() has only to ask for a repaint. A
  // selected row keeps its highlight without hover.
  table->rowDelegate()->setPainter(kRowKind, [this](QPainter& p, const vc::kit::RowContext& row) {
    ListTableRowView::paint(p, QRectF(row.rect), row.index.data(Qt::DisplayRole).toString(),
                            row.state.selected || row.index.row() == hovered_);
  });
  table->setFrameShape(QFrame::NoFrame);
  table->setSpacing(0);
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Set before the valueChanged connection below, which must attach to this bar and not to the one
  // it replaces.
  table->setVerticalScrollBar(new TransparentScroller(Qt::Vertical));
  table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  table->viewport()->setAutoFillBackground(false);
  table->setAutoFillBackground(false);
  table->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  table->viewport()->installEventFilter(this);
  connect(table, &vc::kit::ListView::selectionDidChange, this, &ContentListView::selectionDidChange);
  connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this, &ContentListView::tableViewDidScroll);
  layoutTable();
}

void ContentListView::setDataSourceArray(const QStringList& texts) {
  dataSource_ = texts;
  if (model_) {
    std::vector<vc::kit::Item> items;
    for (int i = 0; i < texts.size(); ++i) {
      items.emplace_back(QString::number(i), texts[i], QVariant(), kRowKind, kRowHeight);
    }
    model_->setItems(std::move(items));
  }
  update();
}

void ContentListView::selectionDidChange() {
  int row = table_->selectedRow();
  // A cleared selection is no choice and is not reported.
  if (row < 0) return;
  table_->selectRow(row, false);
  // Called last, so the owner's reaction finds the selection settled, and no member is used after
  // it.
  if (ContentListViewDelegate* d = delegate()) d->clickedListViewIndex(this, row);
}

void ContentListView::setHovered(int row) {
  if (hovered_ == row) return;
  hovered_ = row;
  if (table_) table_->viewport()->update();
}

void ContentListView::tableViewDidScroll() {
  // The rows moved under the pointer: none is entered until it moves into one.
  pointerRow_ = table_->rowAt(table_->viewport()->mapFromGlobal(QCursor::pos()));
  setHovered(-1);
}

bool ContentListView::eventFilter(QObject* watched, QEvent* event) {
  if (!table_ || watched != table_->viewport()) return View::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseMove: {
      int row = table_->rowAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      // After a scroll pointerRow_ may be 4 while hovered_ is -1: moves inside row 4 change
      // nothing, and entering row 5 highlights it.
      if (row != pointerRow_) {
        pointerRow_ = row;
        setHovered(row);
      }
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
      int row = table_->rowAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      pointerRow_ = row;
      // A press or release highlights the row even when pointerRow_ already held it, unlike a
      // move.
      setHovered(row);
      break;
    }
    case QEvent::Leave:
      pointerRow_ = -1;
      setHovered(-1);
      break;
    case QEvent::ToolTip: {
      auto* help = static_cast<QHelpEvent*>(event);
      int row = table_->rowAt(help->pos());
      if (row >= 0 && row < dataSource_.size()) {
        QToolTip::showText(help->globalPos(), dataSource_[row], table_->viewport());
      } else {
        QToolTip::hideText();
      }
      // Consumed, so the table does not handle the tool tip event as well.
      return true;
    }
    default:
      break;
  }
  return View::eventFilter(watched, event);
}

void ContentListView::resizeEvent(QResizeEvent*) { layoutTable(); }

void ContentListView::layoutTable() {
  // Leaves 1 point at each side for the border, and the inset above and below: a panel of 200 by
  // 124 gives a table of 198 by 114, exactly three rows. The limit of 0 covers a panel smaller
  // than its margins.
  if (table_) table_->setGeometry(1, kTableInset, std::max(0, width() - 2), std::max(0, height() - 2 * kTableInset));
}
