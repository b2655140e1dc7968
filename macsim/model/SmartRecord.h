// SmartRecord: what a simulated disk answers to the SMART tool.
//
// ATA disks carry an attribute table, NVMe disks the health log. The
// presets make a healthy, failing or hot disk of either kind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace macsim {

struct SmartAttribute {
  int id = 0;
  std::string name;
  int value = 100;   // normalised current value
  int worst = 100;
  int thresh = 0;    // 0: never fails
  bool prefailure = false;
  int64_t raw = 0;
};

struct SmartRecord {
  std::string protocol = "ATA";  // "ATA" or "NVMe"
  std::string model;
  std::string serial;
  std::string firmware;
  bool enabled = true;           // ATA: SMART switched on ("-s on" switches it on)
  int temperature = 35;          // degrees Celsius
  int64_t powerOnHours = 0;
  int64_t powerCycles = 0;
  std::vector<SmartAttribute> attributes;  // ATA
  // NVMe health log
  int criticalWarning = 0;
  int availableSpare = 100;
  int availableSpareThreshold = 10;
  int percentageUsed = 0;
  int64_t dataUnitsRead = 0;
  int64_t dataUnitsWritten = 0;
  int64_t hostReads = 0;
  int64_t hostWrites = 0;
  int64_t controllerBusyTime = 0;
  int64_t unsafeShutdowns = 0;
  int64_t mediaErrors = 0;
  int64_t errorLogEntries = 0;
  int pciVendor = 0x106b;

  bool nvme() const { return protocol == "NVMe"; }
  // An attribute at or below its threshold (above 0), as the tool judges.
  static bool failingNow(const SmartAttribute& a) { return a.thresh > 0 && a.value <= a.thresh; }
  // The disk's own verdict: no prefailure attribute failing, no critical warning.
  bool passed() const;
};

namespace SmartPresets {
// "healthy", "failing", "hot": a record of the kind `protocol` for a disk
// named `model`; nullopt for another preset name.
std::optional<SmartRecord> make(const std::string& preset, const std::string& protocol, const std::string& model);
}  // namespace SmartPresets

}  // namespace macsim
