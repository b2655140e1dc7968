// MultiPartView: a horizontal bar split into adjacent parts whose widths are
// proportional to their values (the sizes of a disk's containers or
// volumes), each in its colour (black past the end of the colour list), and
// the part a double click lands on. Parts have no gaps, no minimum width and
// no rounding: a part of value 0 is not seen.
//
// A bar whose values sum to 0 - an empty or zero-size disk - is an empty
// bar: nothing is drawn and a double click reports nothing.
//
// Threads: main thread only.
#pragma once

#include <QList>

#include <cstdint>
#include <functional>
#include <vector>

#include "Kit/ClickCounter.h"
#include "Kit/View.h"

class MultiPartView : public vc::kit::View {
  Q_OBJECT
 public:
  explicit MultiPartView(QWidget* parent = nullptr);

  const std::vector<std::int64_t>& partValues() const { return partValues_; }
  void setPartValues(std::vector<std::int64_t> values);
  const QList<QColor>& partColors() const { return partColors_; }
  void setPartColors(QList<QColor> colors);
  // Called with the index of the part double-clicked.
  std::function<void(int)> doubleClickHandler;

  // The parts' spans (x, width) across a bar `width` wide; empty when the
  // values sum to 0. Negative values count as 0.
  struct Span {
    double x;
    double width;
  };
  static std::vector<Span> partSpans(double width, const std::vector<std::int64_t>& values);
  // The first part whose span holds `x` (both ends inclusive); -1 for none.
  static int partAt(const std::vector<Span>& spans, double x);

 protected:
  void draw(QPainter& painter) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void relayout();

  std::vector<std::int64_t> partValues_;
  QList<QColor> partColors_;
  std::vector<Span> spans_;  // for the current width
  vc::kit::ClickCounter clicks_;
};

// DiskInfoGradientBgView: the disk information panel's background, a plain
// fill with rounded corners (no gradient, whatever the name says).
class DiskInfoGradientBgView : public vc::kit::View {
  Q_OBJECT
 public:
  explicit DiskInfoGradientBgView(QWidget* parent = nullptr);
};
