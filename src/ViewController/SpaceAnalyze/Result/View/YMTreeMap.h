// YMTreeMap: the squarified treemap layout of the space analyzer. Given
// non-negative numbers and a rectangle it returns one rectangle per number,
// in input order, tiling the rectangle with areas proportional to the
// numbers. Items are laid in groups (a column along the left edge or a row
// along the top edge of the space left, whichever side is shorter), and a
// group takes one more item while that does not worsen its worst aspect
// ratio. It never sorts: the caller passes the sizes largest first.
//
// Edges are snapped to a half-point grid by default; edges, not sizes, are
// snapped, so neighbours that share an edge keep sharing it.
//
// Pure computation, no Qt widgets; one engine is used from one thread.
#pragma once

#include <QRectF>

#include <optional>
#include <string>
#include <vector>

class YMTreeMap {
 public:
  enum class FrameAlignment { exact = 0, nearestHalf = 1, nextHalf = 2 };
  static std::optional<FrameAlignment> alignmentFromRaw(int raw);

  enum class LayoutDirection { horizontal, vertical };

  struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    void align(FrameAlignment alignment);
    static double alignPoint(double p, FrameAlignment alignment);
    QRectF toSystemRect() const { return QRectF(x, y, width, height); }
    static Rect fromSystemRect(const QRectF& r);
  };

  // An engine for `values`; none when a value is negative, with the reason
  // ("TreeMaps can not represent negative values: -2.0") in *error.
  static std::optional<YMTreeMap> withValues(const std::vector<double>& values, std::string* error = nullptr);

  FrameAlignment alignment() const { return alignment_; }
  void setAlignment(FrameAlignment a) { alignment_ = a; }
  const std::vector<double>& values() const { return values_; }
  // Each value over the sum of all, computed on first read and kept.
  const std::vector<double>& allWeights();
  void setAllWeights(std::vector<double> weights) { weights_ = std::move(weights); }

  std::vector<QRectF> tessellate(const QRectF& rect);
  std::vector<Rect> tessellate(const std::vector<double>& weights, Rect rect) const;
  // Lays out one group from the front of `areas` in `rect`, which becomes
  // the space left.
  std::vector<Rect> tessellateGroup(const std::vector<double>& areas, size_t from, Rect& rect) const;
  static double worstAspectRatio(const std::vector<double>& group, double groupWeight, double proposed,
                                 double length, double maxRatio);
  static double aspectRatio(double a, double b) { return a > b ? a / b : b / a; }

 private:
  explicit YMTreeMap(std::vector<double> values) : values_(std::move(values)) {}

  FrameAlignment alignment_ = FrameAlignment::nearestHalf;
  std::vector<double> values_;
  std::optional<std::vector<double>> weights_;
};
