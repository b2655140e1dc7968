// Time stamps.
#pragma once

#include <QString>

// Seconds since 1970-01-01 00:00:00 UTC, with the fraction of a second.
double getCurrentTimestamp();
// The current local date and time as "yyyy-MM-dd HH:mm:ss" (24-hour clock).
QString getCurrentTimestampStr();
