/*
 * Divides a rectangle into one tile per value, with areas in proportion to the values, by the
 * squarified treemap method. withValues rejects negative input, allWeights scales the values to a
 * sum of 1, and tessellate calls tessellateGroup for one strip after another until each value has
 * a rectangle. Every call shrinks the rectangle it gets by reference to the space left over, so
 * the strips must be made in sequence. Results keep the order of the input.
 */
#include "ViewController/SpaceAnalyze/Result/View/YMTreeMap.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Shortest text that reads back as the same number, with ".0" after a whole one.
std::string shortestDecimal(double v) {
  char buf[64];
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, v);
    // Trying precisions upwards finds the shortest form: 0.1 is done at one digit, and 17 digits
    // are enough for any finite double.
    if (std::strtod(buf, nullptr) == v) break;
  }
  std::string text(buf);
  // Texts with a point or exponent, and those for infinity and NaN, stay as they are: -3 becomes
  // "-3.0", while "1e+20" is unchanged.
  if (text.find_first_of(".eEni") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::optional<YMTreeMap::FrameAlignment> YMTreeMap::alignmentFromRaw(int raw) {
  if (raw < 0 || raw > 2) return std::nullopt;
  return FrameAlignment(raw);
}

double YMTreeMap::Rect::alignPoint(double p, FrameAlignment alignment) {
  if (alignment == FrameAlignment::exact) return p;
  double i = p, f = 0;
  // For an infinite p, p - trunc(p) would be NaN, so such a value keeps a fraction of 0.
  if (std::isfinite(p)) {
    i = std::trunc(p);
    f = p - i;
  }
  // 3.2 gives 3, 3.6 gives 3.5 and 3.8 gives 4.
  if (alignment == FrameAlignment::nearestHalf) return f < 0.25 ? i : f < 0.75 ? i + 0.5 : i + 1;
  return f < 0.5 ? i + 0.5 : i + 1;
}

void YMTreeMap::Rect::align(FrameAlignment alignment) {
  if (alignment == FrameAlignment::exact) return;
  // The far edges are taken before x and y change, and edges are aligned rather than sizes.
  // Neighbours that share an edge thus round it to the same coordinate and get neither a gap nor
  // an overlap.
  const double maxX = x + width, maxY = y + height;
  x = alignPoint(x, alignment);
  y = alignPoint(y, alignment);
  width = alignPoint(maxX, alignment) - x;
  height = alignPoint(maxY, alignment) - y;
}

YMTreeMap::Rect YMTreeMap::Rect::fromSystemRect(const QRectF& r) {
  const QRectF n = r.normalized();
  return {n.x(), n.y(), n.width(), n.height()};
}

std::optional<YMTreeMap> YMTreeMap::withValues(const std::vector<double>& values, std::string* error) {
  for (double v : values) {
    if (v < 0) {
      if (error) *error = "TreeMaps can not represent negative values: " + shortestDecimal(v);
      return std::nullopt;
    }
  }
  return YMTreeMap(values);
}

const std::vector<double>& YMTreeMap::allWeights() {
  // The weights are worked out on first use and kept for later calls.
  if (!weights_) {
    double sum = 0;
    for (double v : values_) sum += v;
    std::vector<double> w;
    w.reserve(values_.size());
    for (double v : values_) w.push_back(v / sum);
    weights_ = std::move(w);
  }
  return *weights_;
}

std::vector<QRectF> YMTreeMap::tessellate(const QRectF& rect) {
  std::vector<QRectF> out;
  for (const Rect& r : tessellate(allWeights(), Rect::fromSystemRect(rect))) out.push_back(r.toSystemRect());
  return out;
}

std::vector<YMTreeMap::Rect> YMTreeMap::tessellate(const std::vector<double>& weights, Rect rect) const {
  const double total = rect.width * rect.height;
  std::vector<double> areas;
  areas.reserve(weights.size());
  for (double w : weights) areas.push_back(w * total);
  std::vector<Rect> result;
  size_t from = 0;
  while (from < areas.size()) {
    std::vector<Rect> group = tessellateGroup(areas, from, rect);
    // A group that took nothing (an infinite first ratio) would loop for
    // ever: give the rest empty rectangles at the space left instead.
    if (group.empty()) {
      for (; from < areas.size(); ++from) result.push_back({rect.x, rect.y, 0, 0});
      break;
    }
    from += group.size();
    result.insert(result.end(), group.begin(), group.end());
  }
  return result;
}

std::vector<YMTreeMap::Rect> YMTreeMap::tessellateGroup(const std::vector<double>& areas, size_t from,
                                                        Rect& rect) const {
  // A strip lies across the shorter side: in a wide rectangle it is a column at the left filled
  // downwards, otherwise a row at the top filled to the right.
  const LayoutDirection direction =
      rect.width >= rect.height ? LayoutDirection::horizontal : LayoutDirection::vertical;
  const double length = direction == LayoutDirection::horizontal ? rect.height : rect.width;
  std::vector<double> group;
  double groupWeight = 0;
  double worst = std::numeric_limits<double>::max();
  for (size_t i = from; i < areas.size(); ++i) {
    const double ratio = worstAspectRatio(group, groupWeight, areas[i], length, worst);
    // Equal ratios still join the strip. For areas 6, 6, 4 in a 6 x 4 rectangle, the first 6 alone
    // would be 1.5 x 4, and two make 3 x 2 each; adding the 4 would flatten them to 4 x 1.5 beside
    // a 4 x 1 tile, so the strip ends at two.
    if (ratio > worst) break;
    group.push_back(areas[i]);
    groupWeight += areas[i];
    worst = ratio;
  }
  if (group.empty()) return {};
  const double breadth = groupWeight / length;
  double offset = direction == LayoutDirection::horizontal ? rect.y : rect.x;
  std::vector<Rect> out;
  for (double area : group) {
    const double extent = area / breadth;
    Rect r = direction == LayoutDirection::horizontal ? Rect{rect.x, offset, breadth, extent}
                                                      : Rect{offset, rect.y, extent, breadth};
    offset += extent;
    // Only the copy that is returned gets aligned. The running offset and the remaining rectangle
    // stay exact, so rounding does not add up from tile to tile.
    r.align(alignment_);
    out.push_back(r);
  }
  if (direction == LayoutDirection::horizontal)
    rect = {rect.x + breadth, rect.y, rect.width - breadth, rect.height};
  else
    rect = {rect.x, rect.y + breadth, rect.width, rect.height - breadth};
  return out;
}

double YMTreeMap::worstAspectRatio(const std::vector<double>& group, double groupWeight, double proposed,
                                   double length, double maxRatio) {
  // A further value thickens the whole strip and so reshapes the tiles already in it, which is why
  // the group is measured again for each candidate.
  const double breadth = (groupWeight + proposed) / length;
  double worst = aspectRatio(breadth, proposed / breadth);
  for (double a : group) {
    worst = std::max(aspectRatio(breadth, a / breadth), worst);
    // Past the limit the exact maximum no longer matters, because the caller only tests whether it
    // was exceeded.
    if (worst > maxRatio) return worst;
  }
  return worst;
}
