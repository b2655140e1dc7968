#include "View/MultiPartView.h"

#include <QMouseEvent>

#include <algorithm>

#include "Shared/AppConstants.h"
#include "Extension/ViewExtension.h"
#include "Kit/Layer.h"
#include "View/Theme.h"

MultiPartView::MultiPartView(QWidget* parent) : View(parent) {}

void MultiPartView::setPartValues(std::vector<std::int64_t> values) {
  partValues_ = std::move(values);
  relayout();
}

void MultiPartView::setPartColors(QList<QColor> colors) {
  partColors_ = std::move(colors);
  update();
}

std::vector<MultiPartView::Span> MultiPartView::partSpans(double width, const std::vector<std::int64_t>& values) {
  // Summed in floating point: sizes near the 64-bit limit cannot overflow.
  double total = 0;
  for (std::int64_t v : values) total += double(std::max<std::int64_t>(v, 0));
  std::vector<Span> spans;
  if (total <= 0) return spans;
  double x = 0;
  for (std::int64_t v : values) {
    double w = width * (double(std::max<std::int64_t>(v, 0)) / total);
    spans.push_back({x, w});
    x += w;
  }
  return spans;
}

int MultiPartView::partAt(const std::vector<Span>& spans, double x) {
  for (size_t i = 0; i < spans.size(); ++i) {
    if (spans[i].x <= x && x <= spans[i].x + spans[i].width) return int(i);
  }
  return -1;
}

void MultiPartView::relayout() {
  spans_ = partSpans(width(), partValues_);
  update();
}

void MultiPartView::resizeEvent(QResizeEvent*) { relayout(); }

void MultiPartView::draw(QPainter& painter) {
  for (size_t i = 0; i < spans_.size(); ++i) {
    if (spans_[i].width <= 0) continue;
    QColor color = i < size_t(partColors_.size()) ? partColors_[qsizetype(i)] : Theme::standard().black;
    painter.fillRect(QRectF(spans_[i].x, 0, spans_[i].width, height()), color);
  }
}

void MultiPartView::mousePressEvent(QMouseEvent* event) {
  if (clicks_.press(*event) != 2) return;
  int index = partAt(spans_, event->position().x());
  if (index >= 0 && doubleClickHandler) doubleClickHandler(index);
}

DiskInfoGradientBgView::DiskInfoGradientBgView(QWidget* parent) : View(parent) {
  setBackGroundColor(this, Theme::standard().diskInfoPanel);
  bevelWithRadius(this, AppConstants::radius8);
}
