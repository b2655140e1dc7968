#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceLayout.h"

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Tools/ByteFormat.h"
#include "Tools/TextHelper.h"

namespace EntranceLayout {

namespace {

// Feature IDs as the device model lists them.
std::optional<Row> rowOfFeature(int32_t id) {
  switch (id) {
    case 1: return Row::cloneOS;
    case 2: return Row::cloneDisk;
    case 3: return Row::diskWiper;
    case 4: return Row::speedTest;
    case 5: return Row::diskHealth;
    case 6: return Row::diskUnlock;
    case 7: return Row::diskTurnOff;
    case 9: return Row::diskFat2ExFat;
    case 10: return Row::resizeContainer;
    case 11: return Row::ntfsWrite;
    default: return std::nullopt;  // 8 (MBR to GPT) and unknown IDs have no row
  }
}

QString text(const std::optional<std::string>& s) { return QString::fromStdString(s.value_or(std::string())); }

QColor colorAt(const QList<QColor>& colors, size_t i) { return colors[qsizetype(i % size_t(colors.size()))]; }

}  // namespace

QString sizeText(int64_t bytes) {
  const FormattedBytes f = formatBytes(bytes);
  return QStringLiteral("%1 (%2)").arg(f.value, rawValue(f.unit));
}

QString compactSizeText(int64_t bytes) {
  const FormattedBytes f = formatBytes(bytes);
  return f.value + rawValue(f.unit);
}

QString kindText(bool external, const Localizer& tr) {
  return tr(external ? "USB External Disk" : "Internal Physical Disk");
}

QString descriptionText(bool external, const std::optional<std::string>& detail, const Localizer& tr) {
  const QString kind = kindText(external, tr);
  const QString d = text(detail);
  if (d.isEmpty() || d == QStringLiteral(" ")) return kind;
  return QStringLiteral("%1 (%2)").arg(kind, d);
}

int64_t capacityOf(const UIDiskEntry& disk) { return disk.diskSize; }

int64_t capacityOf(const UIVolumeEntry& volume) {
  return volume.totalContainerSize >= 1 ? volume.totalContainerSize : volume.totalSize;
}

bool isLockedBitLocker(const UIVolumeEntry& volume) {
  return volume.filesystemName.value_or(std::string()) == AppConstants::bitLocker &&
         volume.mountPoint.value_or(std::string()).empty();
}

Storage diskStorage(const UIDiskEntry& disk) {
  Storage s;
  const QList<QColor>& palette = AppConstants::diskBarViewColors();
  auto add = [&](const QString& title, int64_t bytes) {
    const QColor colour = colorAt(palette, s.values.size());
    s.values.push_back(bytes);
    s.colors.push_back(colour);
    s.tiles.push_back({title, sizeText(bytes), colour, false});
  };
  if (!disk.pArrContainer.empty()) {
    for (const UIContainerEntry& c : disk.pArrContainer) add(text(c.name), c.size);
  } else {
    for (const UIVolumeEntry& v : disk.pArrVolume) add(text(v.volumeName), v.totalSize);
    s.doubleClickOpens = true;
  }
  return s;
}

Storage volumeStorage(const UIVolumeEntry& volume, const Localizer& tr) {
  Storage s;
  const int64_t used = volume.usedSize;
  // Whatever sizes its record carries (the device model gives a partition
  // its own size as its container's), a locked volume's space is unknown.
  if (isLockedBitLocker(volume)) {
    s.values = {used, volume.totalSize - used};
    const QStringList titles{tr("Used"), tr("Unused")};
    const QList<QColor>& palette = AppConstants::bitLockerBarViewColors();
    s.colors = {palette[0], palette[0]};  // one grey: nothing can be told about the space
    for (int i = 0; i < 2; ++i) s.tiles.push_back({titles[i], tr("Unknown"), palette[i], true});
    return s;
  }
  if (volume.totalContainerSize == 0) {
    s.values = {used, volume.totalSize - used};
    const QStringList titles{tr("Used"), tr("Unused")};
    s.colors = AppConstants::volumeBarViewColors2();
    for (int i = 0; i < 2; ++i) s.tiles.push_back({titles[i], sizeText(s.values[size_t(i)]), s.colors[i], false});
  } else {
    // The middle part stands for the other volumes of the container; it is
    // always 0, so the bar shows this volume's use against the free space.
    s.values = {used, 0, volume.totalContainerSize - volume.usedContainerSize};
    s.colors = AppConstants::volumeBarViewColors3();
    const QStringList titles{tr("Used"), tr("Others"), tr("Unused")};
    for (int i = 0; i < 3; ++i) {
      const QString size = i == 1 ? QStringLiteral("--") : sizeText(s.values[size_t(i)]);
      s.tiles.push_back({titles[i], size, s.colors[i], false});
    }
  }
  s.doubleClickOpens = true;
  return s;
}

int tileWidth(const Tile& tile) {
  if (tile.unknownSize) return kLockedTileWidth;
  const int title = int(TextHelper::widthOfString(tile.title, sfProFont(13))) + 40;
  const int size = int(TextHelper::widthOfString(tile.size, sfProFont(12))) + 30;
  return std::max(title, size);
}

std::vector<int> tileOffsets(const std::vector<Tile>& tiles) {
  std::vector<int> offsets{0};
  for (const Tile& t : tiles) offsets.push_back(offsets.back() + tileWidth(t));
  return offsets;
}

std::vector<Row> rowsFor(const std::vector<int32_t>& funcArr, std::optional<DiskType> type,
                         const UIVolumeEntry* volume) {
  std::vector<Row> rows;
  for (int32_t id : funcArr) {
    if (std::optional<Row> row = rowOfFeature(id)) rows.push_back(*row);
  }
  // An absent mount point counts as mounted; only an empty one hides the
  // row. A page without a volume record (its device left the model) is the
  // empty page: nothing to analyse.
  if (type != DiskType::volume || !volume) return rows;
  const bool mounted = !volume->mountPoint || !volume->mountPoint->empty();
  if (mounted && volume->role.value_or(std::string()) != "System") rows.push_back(Row::spaceAnalyze);
  return rows;
}

QString spaceAnalyzerTitle(const UIVolumeEntry* volume, const Localizer& tr) {
  const int64_t total = volume ? volume->totalSize : 0;
  const int64_t used = volume ? volume->usedSize : 0;
  return fillFormat(tr("Space Analyzer (%@/%@)"), {compactSizeText(used), compactSizeText(total)});
}

QString fillFormat(QString format, const QStringList& values) {
  qsizetype from = 0;
  for (const QString& v : values) {
    const qsizetype at = format.indexOf(QStringLiteral("%@"), from);
    if (at < 0) break;
    format.replace(at, 2, v);
    from = at + v.size();  // what was put in is not read again
  }
  return format;
}

QString remainingLifeText(std::optional<int32_t> healthValue) {
  if (!healthValue || *healthValue <= 0) return QStringLiteral("--");
  return QString::number(*healthValue) + QLatin1Char('%');
}

QString temperatureText(std::optional<int32_t> tempValue) {
  if (!tempValue || *tempValue <= 0) return QStringLiteral("--");
  return QString::number(*tempValue) + QChar(0x2103);
}

}  // namespace EntranceLayout
