/*
 * Reads the system clock as UTC seconds in millisecond steps, or as local text.
 */
#include "Tools/Timestamp.h"

#include <QDateTime>

double getCurrentTimestamp() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

QString getCurrentTimestampStr() {
  return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
