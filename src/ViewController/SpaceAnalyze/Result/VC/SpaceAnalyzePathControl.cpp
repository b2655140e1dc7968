/*
 * Splits a path into items and lays them out from left to right. Painting, hovering and clicking
 * all go through firstShownItem() and itemRect(), so the pointer hits exactly what is drawn.
 * Positions are not stored but computed from the current width, so a resize needs no extra step.
 * Item positions count from the root, even when the first items are not shown.
 */
#include "ViewController/SpaceAnalyze/Result/VC/SpaceAnalyzePathControl.h"

#include <QDir>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Kit/Bundle.h"
#include "ViewController/SpaceAnalyze/Result/View/SpaceAnalyzeLook.h"

using SpaceAnalyzeLook::hex;

namespace {
QFont itemFont() { return sfProFont(13); }
}  // namespace

SpaceAnalyzePathControl::SpaceAnalyzePathControl(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pathControl"));
  // Without tracking, move events arrive only while a button is held, and hovering would show
  // nothing.
  setMouseTracking(true);
}

void SpaceAnalyzePathControl::setUrl(const QString& path) {
  // cleanPath() works on the text alone. "/Users//Shared/" becomes "/Users/Shared" and yields the
  // items "/", "Users" and "Shared", the last with the url "/Users/Shared"; an empty path yields
  // just the root.
  url_ = QDir::cleanPath(path.isEmpty() ? QStringLiteral("/") : path);
  items_.clear();
  items_.push_back({QStringLiteral("/"), QStringLiteral("/")});
  QString sofar;
  for (const QString& part : url_.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    sofar += QLatin1Char('/') + part;
    items_.push_back({part, sofar});
  }
  // The old position could name a different item of the new path, or none.
  hovered_ = -1;
  update();
}

int SpaceAnalyzePathControl::itemWidth(const PathItem& item) const {
  return int(std::ceil(kIconSide + kIconGap + QFontMetricsF(itemFont()).horizontalAdvance(item.title)));
}

int SpaceAnalyzePathControl::itemsWidth() const {
  double total = 0;
  // Separators stand only between items: widths of 25, 60 and 70 need 155 + 2 * 18 = 191.
  for (size_t i = 0; i < items_.size(); ++i)
    total = std::ceil(total + itemWidth(items_[i]) + (i + 1 < items_.size() ? kSeparatorWidth : 0));
  return int(total);
}

// When the items do not fit, the outermost ones give way: the folder on show stays.
int SpaceAnalyzePathControl::firstShownItem() const {
  int first = 0;
  int needed = itemsWidth();
  // With those widths in a control 150 wide, dropping the root and its separator leaves 148, so
  // item 1 comes first. The last item is kept even if it alone is too wide.
  while (needed > width() && first + 1 < int(items_.size())) {
    needed -= itemWidth(items_[size_t(first)]) + kSeparatorWidth;
    ++first;
  }
  return first;
}

QRect SpaceAnalyzePathControl::itemRect(int position) const {
  int x = 0;
  for (int i = firstShownItem(); i < int(items_.size()); ++i) {
    const int w = itemWidth(items_[size_t(i)]);
    if (i == position) return QRect(x, 0, w, height());
    x += w + kSeparatorWidth;
  }
  // An item that is dropped or does not exist gets an empty rectangle, which contains no point.
  return {};
}

int SpaceAnalyzePathControl::itemAt(const QPoint& point) const {
  for (int i = firstShownItem(); i < int(items_.size()); ++i)
    if (itemRect(i).contains(point)) return i;
  // Separators and the space after the last item belong to no item.
  return -1;
}

void SpaceAnalyzePathControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QImage folder = vc::kit::Bundle::main().image(QStringLiteral("icon_file_folder"), QSize(kIconSide, kIconSide));
  const QImage arrow = vc::kit::Bundle::main().image(QStringLiteral("icon_space_arrow"), QSize(12, 12));
  p.setFont(itemFont());
  for (int i = firstShownItem(); i < int(items_.size()); ++i) {
    const QRect r = itemRect(i);
    const bool last = i + 1 == int(items_.size());
    p.drawImage(QPoint(r.left(), (height() - kIconSide) / 2), folder);
    p.setPen(hex(last || i == hovered_ ? AppConstants::blackColorHex : AppConstants::grayColorHex));
    p.drawText(r.adjusted(kIconSide + kIconGap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, items_[size_t(i)].title);
    // QRect::right() is the last pixel inside the item, hence the + 1; the arrow, 12 wide, then
    // has 3 pixels on either side in the gap of 18.
    if (!last) p.drawImage(QPoint(r.right() + (kSeparatorWidth - 12) / 2 + 1, (height() - 12) / 2), arrow);
  }
}

void SpaceAnalyzePathControl::mouseReleaseEvent(QMouseEvent* event) {
  const int position = itemAt(event->position().toPoint());
  // The item under the pointer at release counts. The last item is reported too; the receiver
  // decides what that means.
  if (event->button() == Qt::LeftButton && position >= 0) emit itemClicked(position);
}

void SpaceAnalyzePathControl::mouseMoveEvent(QMouseEvent* event) {
  const int position = itemAt(event->position().toPoint());
  // Repaints only when the pointer changes items, not on every move.
  if (position == hovered_) return;
  hovered_ = position;
  setCursor(position >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void SpaceAnalyzePathControl::leaveEvent(QEvent*) {
  // No move event follows once the pointer is outside, so the highlight has to be cleared here.
  hovered_ = -1;
  update();
}
