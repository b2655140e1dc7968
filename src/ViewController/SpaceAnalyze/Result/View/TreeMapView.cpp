/*
 * Paints one tile and turns mouse events into hover, click and move callbacks. setFilesInfo
 * prepares the texts, and paintEvent leaves out the parts the tile has no room for. Presses feed
 * clicks_ and releases read its count: the first release starts a delayed single click, and a
 * second one that comes in time cancels it and reports a double click instead.
 */
#include "ViewController/SpaceAnalyze/Result/View/TreeMapView.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "ViewController/SpaceAnalyze/Bubble/View/SpaceBubbleViewController.h"
#include "ViewController/SpaceAnalyze/Result/VC/SpaceAnalyzeTexts.h"
#include "ViewController/SpaceAnalyze/Result/View/SpaceAnalyzeLook.h"
#include "ViewController/SpaceAnalyze/Result/View/TreeMapPanelLayout.h"

using SpaceAnalyzeLook::hex;

TreeMapView::TreeMapView(QWidget* parent, vc::kit::Scheduler& scheduler) : QWidget(parent), scheduler_(scheduler) {
  setObjectName(QStringLiteral("TreeMapView"));
  setMouseTracking(true);
}

TreeMapView::~TreeMapView() {
  // A pending single click is dropped with its tile: the timer's context is the tile.
  scheduler_.cancel(clickTimer_);
}

void TreeMapView::setBackGroundColor(const QColor& color) {
  background_ = color;
  update();
}

void TreeMapView::setSelected(bool selected) {
  selected_ = selected;
  update();
}

void TreeMapView::setFilesInfo(const std::optional<UiItem>& item) {
  // An empty optional leaves the previous entry on show; it does not clear the tile.
  if (!item) return;
  item_ = item;
  name_ = QString::fromStdString(item->name);
  size_ = SpaceAnalyzeTexts::sizeText(item->size);
  update();
}

void TreeMapView::setSpaceBubbleData(const std::optional<UiItem>& item) {
  // There is no bubble before the first mouse move, and an entry handed over until then is
  // dropped.
  if (bubble_) bubble_->setSpaceBubbleVCData(item);
}

void TreeMapView::showTreeMapViewFileInFinder() {
  if (onShowInFinderMenuClick) onShowInFinderMenuClick();
}

void TreeMapView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds = QRectF(rect());
  QPainterPath shape;
  // The half-pixel inset keeps the 1-point border, which is centred on the outline, inside the
  // widget, where it is not clipped.
  shape.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), AppConstants::radius6, AppConstants::radius6);
  p.fillPath(shape, background_.isValid() ? background_ : QColor(Qt::white));
  if (selected_) p.strokePath(shape, QPen(hex(kBorderColorHex), kBorderWidth));
  if (!item_) return;
  const auto content = TreeMapPanelLayout::tileContent(bounds.size());
  if (content == TreeMapPanelLayout::TileContent::nothing) return;
  const double cy = bounds.center().y();
  const double textWidth = bounds.width() - 2 * kLabelInset;
  const QFont nameFont = sfProMediumFont(13);
  // In a full tile the name moves 11.5 below the centre so that icon, name and size are centred as
  // one block. At a height of 100 the icon spans 9 to 41, the name 53 to 70 and the size 74 to 91,
  // with 9 left free at both ends.
  const double nameCenter = content == TreeMapPanelLayout::TileContent::full ? cy + 11.5 : cy;
  const QRectF nameRect(kLabelInset, nameCenter - kLabelHeight / 2.0, textWidth, kLabelHeight);
  p.setFont(nameFont);
  p.setPen(hex(AppConstants::blackColorHex));
  p.drawText(nameRect, Qt::AlignCenter, SpaceAnalyzeLook::elided(name_, nameFont, int(textWidth)));
  if (content != TreeMapPanelLayout::TileContent::full) return;
  const QRectF iconRect(bounds.center().x() - kIconSide / 2.0, nameRect.top() - 12 - kIconSide, kIconSide, kIconSide);
  p.drawPixmap(iconRect.toRect(), SpaceAnalyzeLook::iconFor(*item_, kIconSide));
  const QFont sizeFont = sfProFont(12);
  p.setFont(sizeFont);
  p.setPen(hex(AppConstants::grayColorHex));
  const QRectF sizeRect(kLabelInset, nameRect.bottom() + 4, textWidth, kLabelHeight);
  p.drawText(sizeRect, Qt::AlignCenter, SpaceAnalyzeLook::elided(size_, sizeFont, int(textWidth)));
}

void TreeMapView::mouseMoveEvent(QMouseEvent* event) {
  if (!window()) return;
  setSelected(true);
  // The bubble has to exist before onMoveMouse runs below, so that an owner can answer that
  // callback with setSpaceBubbleData.
  if (!bubble_) bubble_ = std::make_unique<SpaceBubbleViewController>();
  bubble_->showAt(event->globalPosition().toPoint());
  const QPointF at = event->position();
  if (onMoveMouse) onMoveMouse(QPoint(int(std::ceil(at.x())), int(std::ceil(at.y()))));
}

void TreeMapView::leaveEvent(QEvent*) {
  setSelected(false);
  if (bubble_) bubble_->hide();
}

void TreeMapView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) clicks_.press(*event);
}

// The platform sends the second press of a double click as this event.
void TreeMapView::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void TreeMapView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The press has already been counted, so the release only reads the result. A count of 3 or more
  // matches neither branch and reports nothing.
  const int count = clicks_.count();
  if (count == 2) {
    scheduler_.cancel(clickTimer_);
    clickTimer_ = 0;
    if (onDoubleClick) onDoubleClick();
  } else if (count == 1) {
    clickTimer_ = scheduler_.after(kSingleClickDelay, this, [this] {
      // The id is cleared first, so during the callback the tile no longer holds the id of a timer
      // that has fired.
      clickTimer_ = 0;
      if (onSingleClick) onSingleClick();
    });
  }
}

void TreeMapView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(QStringLiteral("TreeMapView Menu"), this);
  menu.addAction(localize("Show in Finder"), this, &TreeMapView::showTreeMapViewFileInFinder);
  // exec runs its own event loop until the menu closes, so the menu on the stack lives long
  // enough.
  menu.exec(event->globalPos());
}
