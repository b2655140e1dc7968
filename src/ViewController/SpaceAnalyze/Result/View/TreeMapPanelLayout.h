// TreeMapPanelLayout: what the treemap panel shows for a folder's children,
// worked out without widgets. The children come largest first; only the
// first treeMapViewMaxCount (20) are laid out, and of those only the ones of
// at least 1 % of the largest, so tile i always shows child i. A size of 0
// counts as 1. Each tile keeps treeMapViewMargin (5) free on every side.
//
// Threads: any; pure functions.
#pragma once

#include <QRectF>

#include <cstdint>
#include <vector>

#include "Shared/AppConstants.h"
#include "LogicalLayer/LogicalLayerHeader/UiItem.h"

namespace TreeMapPanelLayout {

inline constexpr int treeMapViewMaxCount = int(AppConstants::treeMapViewMaxCount);
inline constexpr double treeMapViewMargin = 5;

// The sizes that get a tile, in list order.
std::vector<uint64_t> filterSizeValues(const std::vector<uint64_t>& sizes);
// The frames of the tiles for `children` in `bounds`, margins taken off.
std::vector<QRectF> tileFrames(const std::vector<UiItem>& children, const QRectF& bounds);

// What a tile of `frame`'s size has room for.
enum class TileContent { nothing, nameOnly, full };
TileContent tileContent(const QSizeF& size);

}  // namespace TreeMapPanelLayout
