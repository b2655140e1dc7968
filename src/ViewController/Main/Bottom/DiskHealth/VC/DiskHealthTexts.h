// DiskHealthTexts: what the health screen writes, worked out without
// widgets - the disk texts of its list, the value texts of a SMART summary,
// the setup status of the usage reports and the outcome of the access check
// of an external disk.
//
// Threads: any thread.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "LogicalLayer/UIDiskEntry.h"

namespace DiskHealthTexts {

using Localizer = std::function<QString(const char*)>;

// "<name> (External Disk|Internal Disk, <size>, <scheme>)".
QString diskText(const UIDiskEntry& disk, const Localizer& localize);

// The health percentage: "95%" for a value above 0 of a judged disk, else "--".
QString percentText(int32_t healthStatus, int32_t healthValue);
// "35℃" (also for -1 and 0: the temperature has no "--" form).
QString temperatureText(int32_t celsius);
// Digits above 0, else "--".
QString countText(int64_t value);
// "7200/rpm" above 0, else "--".
QString rotationText(int32_t rpm);
// "2 GB" above 0, else "--".
QString bytesText(int64_t bytes);
// The text as it stands when present (also empty), else "--".
QString optionalText(const std::optional<std::string>& text);

// "need_disable_sip", "need_enable_extension" or "ready".
const char* setupStatus(bool sipAllows, bool driverRunning);

// What the access check of an external disk sets: the two step buttons,
// the panel, and whether the disk can be read now.
struct AccessOutcome {
  bool followGuideEnabled = false;
  bool penddingEnabled = false;
  bool panelShown = false;
  bool readable = false;
};
AccessOutcome accessOutcome(bool sipAllows, bool driverRunning);

}  // namespace DiskHealthTexts
