// SpaceAnalyzeTexts: the texts of the space-analysis windows worked out from
// a result node, without widgets: size texts, the header's entry count, the
// row's and the bubble's count lines, the footer of unlisted entries, and
// the path the path bar shows. Fixed texts go through localize; names and
// paths are used as they are.
//
// Threads: main thread (localize reads the interface language).
#pragma once

#include <QString>

#include <cstdint>

#include "LogicalLayer/LogicalLayerHeader/UiItem.h"

namespace SpaceAnalyzeTexts {

// "1.23 MB": formatBytes with two fraction digits, number and unit.
QString sizeText(uint64_t bytes);
// The header's right-hand text for a selected row: none (hidden) for a
// folder that lists nothing, "%d item(s), size" for a folder, the size
// alone for anything else.
std::optional<QString> headerInfo(const UiItem& item);
// The folder row's count line; none for a file or an empty folder.
std::optional<QString> rowSubtitle(const UiItem& item);
// The bubble's second line: "size | %d item(s)" for a folder with entries.
QString bubbleLine(const UiItem& item);
// The footer under the list: the entries and bytes the list does not hold;
// empty when the list holds them all.
QString remainingFiles(const UiItem& folder);
// The mount points that the path bar shows as the root.
const std::vector<QString>& specialSystemPaths();
// A scanned path as the Mac names it (the scan itself reads host paths).
QString shownPath(const QString& hostPath);
// `path` as the Mac names it, with every special system path in it replaced
// by "/".
QString pathForPathBar(const QString& path);
// "Show in Finder": a trash folder gets its trailing slash.
QString pathToReveal(QString path);

}  // namespace SpaceAnalyzeTexts
