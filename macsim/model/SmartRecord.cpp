/*
 * Canned SMART records are built from a healthy base for the protocol, which the "hot" and
 * "failing" presets then alter. The verdict is computed from the record's fields rather than
 * stored, so a preset fails a disk by changing the values passed() reads.
 */
#include "model/SmartRecord.h"

#include <algorithm>

namespace macsim {

bool SmartRecord::passed() const {
  if (nvme()) return criticalWarning == 0;
  // A failing attribute that is not prefailure leaves the verdict alone, and an empty table
  // passes.
  return std::none_of(attributes.begin(), attributes.end(),
                      [](const SmartAttribute& a) { return a.prefailure && failingNow(a); });
}

namespace SmartPresets {
namespace {

SmartRecord healthyAta(const std::string& model) {
  SmartRecord r;
  r.model = model;
  // The number depends on the length of the model name alone, so records repeat from run to run: a
  // 10-character name gives 79190.
  r.serial = "S3Z9NB0K" + std::to_string(model.size() * 7919 % 100000);
  r.firmware = "RVT04B6Q";
  r.powerOnHours = 4213;
  r.powerCycles = 612;
  // The raw values of attributes 9, 12 and 194 repeat the power-on hours, power cycles and default
  // temperature, so a change to one needs the other.
  r.attributes = {
      {1, "Raw_Read_Error_Rate", 100, 100, 6, true, 0},
      {5, "Reallocated_Sector_Ct", 100, 100, 36, true, 0},
      {9, "Power_On_Hours", 95, 95, 0, false, 4213},
      {12, "Power_Cycle_Count", 99, 99, 0, false, 612},
      {177, "Wear_Leveling_Count", 98, 98, 0, true, 14},
      {194, "Temperature_Celsius", 65, 52, 0, false, 35},
      {199, "UDMA_CRC_Error_Count", 100, 100, 0, false, 0},
  };
  return r;
}

SmartRecord healthyNvme(const std::string& model) {
  SmartRecord r;
  r.protocol = "NVMe";
  r.model = model;
  r.serial = "C0271370" + std::to_string(model.size() * 104729 % 100000);
  r.firmware = "1381.100";
  r.temperature = 33;
  r.powerOnHours = 870;
  r.powerCycles = 151;
  r.percentageUsed = 2;
  r.dataUnitsRead = 107103479;
  r.dataUnitsWritten = 62786553;
  r.hostReads = 2354229498;
  r.hostWrites = 852488786;
  r.controllerBusyTime = 0;
  r.unsafeShutdowns = 9;
  return r;
}

// The temperature is kept in the field and, for ATA, in attribute 194 too. An NVMe record has no
// attributes, so the loop does nothing there.
void setTemperature(SmartRecord& r, int celsius) {
  r.temperature = celsius;
  for (SmartAttribute& a : r.attributes) {
    if (a.id == 194) a.raw = celsius;
  }
}

}  // namespace

std::optional<SmartRecord> make(const std::string& preset, const std::string& protocol, const std::string& model) {
  const bool nvme = protocol == "NVMe";
  SmartRecord r = nvme ? healthyNvme(model) : healthyAta(model);
  if (preset == "healthy") return r;
  if (preset == "hot") {
    setTemperature(r, 71);
    return r;
  }
  if (preset != "failing") return std::nullopt;
  if (nvme) {
    // A nonzero warning is what makes passed() false; the values below do not enter the verdict.
    r.criticalWarning = 0x04;  // reliability degraded
    r.availableSpare = 3;
    r.percentageUsed = 104;
    r.mediaErrors = 12;
    r.errorLogEntries = 40;
  } else {
    for (SmartAttribute& a : r.attributes) {
      if (a.id != 5) continue;
      // Equality is enough to fail: 36 <= 36 on a prefailure attribute turns passed() false.
      a.value = a.worst = a.thresh;  // reallocated sectors at the threshold
      a.raw = 3080;
    }
  }
  return r;
}

}  // namespace SmartPresets
}  // namespace macsim
