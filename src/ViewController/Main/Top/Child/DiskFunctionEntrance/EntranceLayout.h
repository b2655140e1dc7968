// EntranceLayout: what the function entrance page shows for a disk or a
// volume record, worked out without widgets - the header's texts, the
// storage bar's parts and colours, the tiles of the detail panel, the list
// of feature rows and the health row's value texts. The page only puts
// these into its views.
//
// Texts pass through the localiser given (the interface language of the
// page's settings). Absent fields count as empty texts, sizes of 0 and empty
// lists, so a record with nothing in it gives an empty page, never a fault.
//
// Threads: main thread (text widths need the application's fonts).
#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Shared/SharedEnums.h"
#include "LogicalLayer/UIDiskEntry.h"
#include "LogicalLayer/UIVolumeEntry.h"

namespace EntranceLayout {

using Localizer = std::function<QString(const char* english)>;

// Row and tile sizes of the page.
inline constexpr int kRowHeight = 64;
inline constexpr int kRowSpace = 5;
inline constexpr int kTileHeight = 50;
inline constexpr int kLockedTileWidth = 100;
inline constexpr int kBadgePadding = 24;

// "500.11 (GB)": the value and the unit in brackets.
QString sizeText(int64_t bytes);
// "500.11GB": the same without blank or brackets.
QString compactSizeText(int64_t bytes);
// "USB External Disk" or "Internal Physical Disk".
QString kindText(bool external, const Localizer& tr);
// The kind text, with the detail (partition map or file system) in brackets
// unless the detail is empty or one blank.
QString descriptionText(bool external, const std::optional<std::string>& detail, const Localizer& tr);
// The byte count of the capacity badge: a disk's size; a volume's container
// size when it lies in an APFS container, else its own size.
int64_t capacityOf(const UIDiskEntry& disk);
int64_t capacityOf(const UIVolumeEntry& volume);

// A volume that is BitLocker-encrypted and not mounted.
bool isLockedBitLocker(const UIVolumeEntry& volume);

// One tile of the detail panel, from left to right, matching the bar's part.
struct Tile {
  QString title;
  QString size;
  QColor swatch;
  bool unknownSize = false;  // a locked BitLocker volume: red "Unknown", fixed width
};

// The storage bar and the detail panel of a record.
struct Storage {
  std::vector<int64_t> values;
  QList<QColor> colors;
  std::vector<Tile> tiles;
  bool doubleClickOpens = false;  // a double-click on the bar may open a volume
};
Storage diskStorage(const UIDiskEntry& disk);
Storage volumeStorage(const UIVolumeEntry& volume, const Localizer& tr);

// The width of a tile for its texts.
int tileWidth(const Tile& tile);
// The tiles' x positions and widths, placed from 0 without gaps; the last
// element is the strip's width.
std::vector<int> tileOffsets(const std::vector<Tile>& tiles);

// The feature rows of a page, in order.
enum class Row {
  cloneOS, cloneDisk, diskWiper, speedTest, diskHealth, diskUnlock, diskTurnOff, diskFat2ExFat,
  resizeContainer, ntfsWrite, spaceAnalyze
};
// Rows for the feature IDs in list order (IDs without a row skipped), then
// the space-analysis row on a page of a mounted volume that is not the
// running system's "System" volume (none without a volume record).
std::vector<Row> rowsFor(const std::vector<int32_t>& funcArr, std::optional<DiskType> type,
                         const UIVolumeEntry* volume);
// The top of row `index` within the row area.
inline int rowTop(int index) { return index * (kRowHeight + kRowSpace); }

// `format` with each "%@" in turn replaced by the next value (values are
// put in as they stand, never read as formats themselves).
QString fillFormat(QString format, const QStringList& values);
// "Space Analyzer (2GB/500.11GB)".
QString spaceAnalyzerTitle(const UIVolumeEntry* volume, const Localizer& tr);
// The health row's value texts: "98%", "45℃", "--" for no value.
QString remainingLifeText(std::optional<int32_t> healthValue);
QString temperatureText(std::optional<int32_t> tempValue);

}  // namespace EntranceLayout
