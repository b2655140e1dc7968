/*
 * Turns a folder's sorted children into tile rectangles and decides from a tile's size what it can
 * show. tileFrames raises zero sizes to 1, caps the count, drops small sizes through
 * filterSizeValues, lets YMTreeMap divide the bounds and takes the margin off each result.
 */
#include "ViewController/SpaceAnalyze/Result/View/TreeMapPanelLayout.h"

#include <algorithm>

#include "ViewController/SpaceAnalyze/Result/View/YMTreeMap.h"

namespace TreeMapPanelLayout {

std::vector<uint64_t> filterSizeValues(const std::vector<uint64_t>& sizes) {
  const uint64_t largest = sizes.empty() ? 1 : *std::max_element(sizes.begin(), sizes.end());
  std::vector<uint64_t> kept;
  for (uint64_t size : sizes) {
    const uint64_t s = size == 0 ? 1 : size;
    // With a largest size of 1000, a size of 10 stays and 9 is dropped. Only descending input
    // loses its entries from the tail alone, which is what keeps frame i matched to child i.
    if (double(s) / double(largest) >= 0.01) kept.push_back(s);
    if (kept.size() == size_t(treeMapViewMaxCount)) break;
  }
  return kept;
}

std::vector<QRectF> tileFrames(const std::vector<UiItem>& children, const QRectF& bounds) {
  std::vector<uint64_t> sizes;
  for (const UiItem& child : children) {
    if (sizes.size() == size_t(treeMapViewMaxCount)) break;
    sizes.push_back(child.size == 0 ? 1 : child.size);
  }
  std::vector<double> values;
  for (uint64_t s : filterSizeValues(sizes)) values.push_back(double(s));
  auto map = YMTreeMap::withValues(values);  // sizes are never negative
  std::vector<QRectF> frames;
  if (!map) return frames;
  for (const QRectF& r : map->tessellate(bounds))
    frames.push_back(r.adjusted(treeMapViewMargin, treeMapViewMargin, -treeMapViewMargin, -treeMapViewMargin));
  return frames;
}

TileContent tileContent(const QSizeF& size) {
  if (size.width() < 40 || size.height() < 20) return TileContent::nothing;
  if (size.height() < 90) return TileContent::nameOnly;
  return TileContent::full;
}

}  // namespace TreeMapPanelLayout
