/*
 * Turns a result node's type, count and sizes into short display texts, and host paths into the
 * paths a user sees. The count texts start from a localized format whose %d and %@ are filled in
 * by replacement, so a translation may put them in either order. A node of type 1 is treated as a
 * folder. Nothing is kept between calls except the fixed list of special paths.
 */
#include "ViewController/SpaceAnalyze/Result/VC/SpaceAnalyzeTexts.h"

#include <optional>
#include <vector>

#include "Extension/Localize.h"
#include "Platform/Paths.h"
#include "Tools/ByteFormat.h"

namespace SpaceAnalyzeTexts {

namespace {

// The children the node really holds, which can be fewer than its count; a node without a child
// list holds 0.
size_t listed(const UiItem& item) { return item.subItem ? item.subItem->size() : 0; }

}  // namespace

QString sizeText(uint64_t bytes) {
  const FormattedBytes f = formatBytes(int64_t(bytes));
  return QStringLiteral("%1 %2").arg(f.value, rawValue(f.unit));
}

std::optional<QString> headerInfo(const UiItem& item) {
  if (item.type != 1) return sizeText(item.size);
  const size_t n = listed(item);
  if (n == 0) return std::nullopt;
  const QString format = localize(n == 1 ? "%d item, %@" : "%d items, %@");
  return QString(format).replace(QStringLiteral("%d"), QString::number(item.count))
      .replace(QStringLiteral("%@"), sizeText(item.size));
}

std::optional<QString> rowSubtitle(const UiItem& item) {
  if (item.type != 1 || item.count == 0) return std::nullopt;
  return localize(item.count == 1 ? "%d item" : "%d items").replace(QStringLiteral("%d"), QString::number(item.count));
}

QString bubbleLine(const UiItem& item) {
  const QString size = sizeText(item.size);
  if (item.type != 1 || item.count == 0) return size;
  return localize(item.count == 1 ? "%@ | %d item" : "%@ | %d items")
      .replace(QStringLiteral("%@"), size)
      .replace(QStringLiteral("%d"), QString::number(item.count));
}

QString remainingFiles(const UiItem& folder) {
  const size_t n = listed(folder);
  // With a count of 250 and 200 listed, 50 remain. The comparison keeps the unsigned subtraction
  // from wrapping round when the list is as long as the count or longer; the bytes below are
  // guarded alike.
  const uint64_t count = folder.count > n ? folder.count - n : 0;
  if (count == 0) return {};
  const uint64_t bytes = folder.size > folder.arraySize ? folder.size - folder.arraySize : 0;
  return localize(count == 1 ? "Other %d item, %@" : "Other %d items, %@")
      .replace(QStringLiteral("%d"), QString::number(count))
      .replace(QStringLiteral("%@"), sizeText(bytes));
}

const std::vector<QString>& specialSystemPaths() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const std::vector<QString> paths{QStringLiteral("/System/Volumes/Data"),
                                          QStringLiteral("/System/Volumes/Update/mnt1")};
  return paths;
}

QString shownPath(const QString& hostPath) {
  return QString::fromStdString(vc::Paths::macPathOf(hostPath.toStdString()));
}

QString pathForPathBar(const QString& path) {
  QString text = shownPath(path);
  for (const QString& special : specialSystemPaths())
    if (text.contains(special)) text.replace(special, QStringLiteral("/"));
  return text;
}

QString pathToReveal(QString path) {
  // At most one of the two tests matches: "/.Trash" becomes "/.Trash/", and a path that already
  // ends in a slash stays as it is.
  if (path.endsWith(QStringLiteral("/.Trash"))) path += QLatin1Char('/');
  if (path.endsWith(QStringLiteral("/.Trashes"))) path += QLatin1Char('/');
  return path;
}

}  // namespace SpaceAnalyzeTexts
