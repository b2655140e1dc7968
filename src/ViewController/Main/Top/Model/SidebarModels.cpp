/*
 * Converts a node type to its text and back; unknown text gives none, so a caller must handle the
 * empty result.
 */
#include "ViewController/Main/Top/Model/SidebarModels.h"

std::optional<HeaderType> headerTypeFromRaw(const QString& raw) {
  if (raw == QLatin1String("category")) return HeaderType::category;
  if (raw == QLatin1String("header")) return HeaderType::header;
  return std::nullopt;
}

QString rawValue(HeaderType type) {
  return type == HeaderType::category ? QStringLiteral("category") : QStringLiteral("header");
}
