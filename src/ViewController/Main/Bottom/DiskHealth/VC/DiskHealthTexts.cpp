/*
 * Turns disk and SMART values into the strings of the health screen, and the two setup checks into
 * a status word and button states. The functions work from their arguments alone and keep nothing
 * between calls. Number texts other than the temperature share one placeholder for values not
 * above zero.
 */
#include "ViewController/Main/Bottom/DiskHealth/VC/DiskHealthTexts.h"

#include "Tools/ByteFormat.h"

namespace DiskHealthTexts {

namespace {
const QString kNone = QStringLiteral("--");
// Absent becomes an empty string here, not the placeholder that optionalText gives.
QString fromStd(const std::optional<std::string>& s) { return QString::fromStdString(s.value_or(std::string())); }
}  // namespace

QString diskText(const UIDiskEntry& disk, const Localizer& localize) {
  const FormattedBytes size = formatBytes(disk.diskSize, 2);
  // All five parts go into one arg() call, so a disk name containing "%2" is not substituted
  // again.
  return QStringLiteral("%1 (%2, %3 %4, %5)")
      .arg(fromStd(disk.diskName), localize(disk.isExternal ? "External Disk" : "Internal Disk"), size.value,
           rawValue(size.unit), fromStd(disk.partionMap));
}

QString percentText(int32_t healthStatus, int32_t healthValue) {
  // A status of 0 hides even a positive value: (0, 95) gives "--", (1, 95) gives "95%".
  if (healthStatus == 0 || healthValue <= 0) return kNone;
  return QString::number(healthValue) + QLatin1Char('%');
}

QString temperatureText(int32_t celsius) { return QString::number(celsius) + QChar(0x2103); }

QString countText(int64_t value) { return value > 0 ? QString::number(value) : kNone; }

QString rotationText(int32_t rpm) { return rpm > 0 ? QStringLiteral("%1/rpm").arg(rpm) : kNone; }

QString bytesText(int64_t bytes) {
  if (bytes <= 0) return kNone;
  const FormattedBytes f = formatBytes(bytes, 2);
  return QStringLiteral("%1 %2").arg(f.value, rawValue(f.unit));
}

QString optionalText(const std::optional<std::string>& text) {
  return text ? QString::fromStdString(*text) : kNone;
}

const char* setupStatus(bool sipAllows, bool driverRunning) {
  // SIP comes first: (false, true) still gives "need_disable_sip", whatever the driver does.
  if (!sipAllows) return "need_disable_sip";
  return driverRunning ? "ready" : "need_enable_extension";
}

AccessOutcome accessOutcome(bool sipAllows, bool driverRunning) {
  AccessOutcome o;
  o.readable = sipAllows && driverRunning;
  o.panelShown = !o.readable;
  // Exactly the button of the first step still to do is enabled.
  o.followGuideEnabled = !sipAllows;
  // (true, false) enables only this button; (true, true) enables neither and hides the panel.
  o.penddingEnabled = sipAllows && !driverRunning;
  return o;
}

}  // namespace DiskHealthTexts
