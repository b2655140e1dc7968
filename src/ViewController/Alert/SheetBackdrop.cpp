#include "ViewController/Alert/SheetBackdrop.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
constexpr const char* kName = "sheetBackdrop";
}  // namespace

SheetBackdrop::SheetBackdrop(QWidget* window) : QWidget(window) {
  setObjectName(QLatin1String(kName));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  window->installEventFilter(this);
  hide();
}

SheetBackdrop* SheetBackdrop::of(QWidget* window) {
  if (!window) return nullptr;
  if (auto* made = window->findChild<SheetBackdrop*>(QLatin1String(kName), Qt::FindDirectChildrenOnly)) return made;
  return new SheetBackdrop(window);
}

void SheetBackdrop::addSheet(QWidget* sheet) {
  if (!sheet || std::find(sheets_.begin(), sheets_.end(), sheet) != sheets_.end()) return;
  sheets_.emplace_back(sheet);
  sheet->installEventFilter(this);
  connect(sheet, &QObject::destroyed, this, [this] { refresh(); });
  refresh();
}

std::vector<QRect> SheetBackdrop::sheetRects() const {
  std::vector<QRect> rects;
  for (const QPointer<QWidget>& sheet : sheets_) {
    if (sheet && sheet->isVisible()) rects.emplace_back(mapFromGlobal(sheet->geometry().topLeft()), sheet->size());
  }
  return rects;
}

void SheetBackdrop::refresh() {
  std::erase_if(sheets_, [](const QPointer<QWidget>& s) { return s.isNull(); });
  const bool up = std::any_of(sheets_.begin(), sheets_.end(), [](const auto& s) { return s->isVisible(); });
  if (QWidget* window = parentWidget()) setGeometry(window->rect());
  if (up) {
    raise();
    show();
    update();
  } else {
    hide();
  }
}

bool SheetBackdrop::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
      if (watched != this) refresh();
      break;
    case QEvent::ChildAdded:
      // Views added to the window later stay under the backdrop.
      if (watched == parentWidget() && isVisible()) raise();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void SheetBackdrop::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, kDimAlpha));
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  for (const QRect& sheet : sheetRects()) {
    // Rings of faint black, denser towards the sheet: a soft shadow.
    for (int spread = kShadowRadius; spread > 0; --spread) {
      const double t = 1.0 - double(spread) / kShadowRadius;
      p.setBrush(QColor(0, 0, 0, int(3 + 9 * t * t)));
      QPainterPath ring;
      ring.addRoundedRect(QRectF(sheet.adjusted(-spread, -spread / 2, spread, spread).translated(0, kShadowDrop)),
                          spread, spread);
      p.drawPath(ring);
    }
  }
}
