#include "FuncLayer/LibDiskHealth/SmartAnswerReader.h"

#include <algorithm>
#include <limits>

#include "FuncLayer/Log/OcLog.h"
#include "fmt/format.h"

using nlohmann::json;

namespace {

const json* member(const json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

int64_t int64Of(const json& object, const char* key) {
  const json* v = member(object, key);
  if (!v) return 0;
  if (v->is_number_integer()) return v->is_number_unsigned() ? static_cast<int64_t>(std::min<uint64_t>(
                                                                    v->get<uint64_t>(), std::numeric_limits<int64_t>::max()))
                                                              : v->get<int64_t>();
  if (v->is_number_float()) {
    const double d = v->get<double>();
    if (!(d == d)) return 0;
    return static_cast<int64_t>(std::clamp(d, -9.2e18, 9.2e18));
  }
  if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
  return 0;
}

int32_t int32Of(const json& object, const char* key) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64Of(object, key), std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

bool truthOf(const json& object, const char* key) { return int64Of(object, key) != 0; }

std::optional<std::string> textOf(const json& object, const char* key) {
  const json* v = member(object, key);
  if (!v || v->is_null()) return std::nullopt;
  return v->is_string() ? v->get<std::string>() : v->dump();
}

int64_t times(int64_t value, int64_t factor) {
  int64_t out = 0;
  if (__builtin_mul_overflow(value, factor, &out)) {
    return value < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string protocolOf(const json& answer) {
  const json* device = member(answer, "device");
  if (!device) return {};
  return textOf(*device, "protocol").value_or("");
}

int32_t judgeTemperature(int32_t celsius, int32_t hot) {
  return celsius >= hot ? twkDiskTemperatureStatusWarning : twkDiskTemperatureStatusNormal;
}

void readNvmeLog(const json& log, DiskHealthSmartInfo& info, int32_t hot) {
  info.criticalWarnings = int32Of(log, "critical_warning");
  if (member(log, "temperature")) {
    info.tempValue = int32Of(log, "temperature");
    info.tempStatus = judgeTemperature(info.tempValue, hot);
  }
  info.lifeUsed = int32Of(log, "percentage_used");
  info.availableSpare = static_cast<int32_t>(std::clamp<int64_t>(
      int64_t{int32Of(log, "available_spare")} - info.lifeUsed, std::numeric_limits<int32_t>::min(),
      std::numeric_limits<int32_t>::max()));
  info.healthValue = info.availableSpare;
  info.availableSpareShold = int32Of(log, "available_spare_threshold");
  // Data units are 1000 blocks of 512 bytes; the host counters count commands.
  info.dataUnitsRead = times(int64Of(log, "data_units_read"), DiskHealthSmartInfo::kNvmeDataUnitBytes);
  info.dataUnitsWritten = times(int64Of(log, "data_units_written"), DiskHealthSmartInfo::kNvmeDataUnitBytes);
  info.totalHostRead = int64Of(log, "host_reads");
  info.totalHostWrite = int64Of(log, "host_writes");
  info.controllerBusyTime = int32Of(log, "controller_busy_time");
  info.powerOnHours = int32Of(log, "power_on_hours");
  info.unSafeShutdowns = int32Of(log, "unsafe_shutdowns");
  info.medialDataIntegrityErrors = int32Of(log, "media_errors");
  info.errorInfoLogEntries = int32Of(log, "num_err_log_entries");

  info.healthStatus = twkDiskHealthStatusGood;
  if (info.medialDataIntegrityErrors > 0 || info.errorInfoLogEntries > 0) info.healthStatus = twkDiskHealthStatusBad;
  if (info.criticalWarnings > 0) info.healthStatus = twkDiskHealthStatusCritical;
}

// Like the tool itself: a row fails once its value is at or below a
// threshold above 0 (a threshold of 0 never fails).
bool atOrBelowThreshold(const DiskHealthAttributeThresholdEntry& row) {
  return row.threshold > 0 && row.current <= row.threshold;
}

void readAtaTable(const json& attributes, DiskHealthSmartInfo& info, bool hasNvmeLog) {
  std::vector<DiskHealthAttributeThresholdEntry> rows;
  int failing = 0, warning = 0;
  const json* table = member(attributes, "table");
  if (table && table->is_array()) {
    for (const json& element : *table) {
      DiskHealthAttributeThresholdEntry row;
      row.idValue = int32Of(element, "id");
      row.strAttribute = textOf(element, "name");
      row.current = int32Of(element, "value");
      row.threshold = int32Of(element, "thresh");
      const json* flags = member(element, "flags");
      if (flags && atOrBelowThreshold(row)) {
        const bool prefailure = truthOf(*flags, "prefailure");
        row.stValue = prefailure ? twkDiskHealthAttributeSTBad : twkDiskHealthAttributeSTWarning;
        ++(prefailure ? failing : warning);
      }
      rows.push_back(row);
      OcLog::Info(fmt::format("{} {} {} {}", row.idValue, row.strAttribute.value_or("(null)"), row.current,
                              row.threshold));
    }
  }
  info.attributeArray = std::move(rows);
  if (!hasNvmeLog) {
    info.healthStatus = failing > 0 || warning > 0 ? twkDiskHealthStatusBad : twkDiskHealthStatusGood;
  }
}

}  // namespace

std::optional<json> SmartAnswerReader::parse(std::string_view text, std::string* error) {
  json answer = json::parse(text, nullptr, false);
  if (answer.is_discarded() || !answer.is_object()) {
    if (error) *error = answer.is_discarded() ? "the text is not JSON" : "the JSON is not an object";
    return std::nullopt;
  }
  return answer;
}

DiskSmartSupportInfo SmartAnswerReader::readSupport(const json& answer, const std::string& identifier) {
  DiskSmartSupportInfo info;
  info.diskIdentifer = identifier;
  if (const json* support = member(answer, "smart_support")) {
    info.bsmart_support = truthOf(*support, "available");
    info.bsmart_enabled = truthOf(*support, "enabled");
  } else if (equalsNoCase(protocolOf(answer), "NVMe")) {
    info.bsmart_support = info.bsmart_enabled = true;
  }
  return info;
}

bool SmartAnswerReader::readEnabled(const json& answer) {
  const json* tool = member(answer, "smartctl");
  return !tool || int64Of(*tool, "exit_status") == 0;
}

std::string SmartAnswerReader::transferMode(const json& answer) {
  const std::string protocol = protocolOf(answer);
  if (protocol.empty()) return "--";
  if (equalsNoCase(protocol, "ATA") || equalsNoCase(protocol, "ATA+SCSI")) {
    const json* sata = member(answer, "sata_version");
    if (sata && member(*sata, "string") && member(*sata, "value")) {
      return *textOf(*sata, "string") + " " + *textOf(*sata, "value");
    }
    return "SATA";
  }
  if (equalsNoCase(protocol, "SCSI")) {
    auto vendor = textOf(answer, "scsi_vendor");
    return vendor ? "SCSI " + *vendor : "SCSI";
  }
  if (equalsNoCase(protocol, "NVMe")) {
    const json* vendor = member(answer, "nvme_pci_vendor");
    if (vendor && member(*vendor, "subsystem_id") && member(*vendor, "id")) return "NVMe " + *textOf(*vendor, "id");
    return "NVMe";
  }
  return "--";
}

DiskHealthSmartInfo SmartAnswerReader::readSmartInfo(const json& answer, const std::string& identifier,
                                                     int32_t hotTemperature) {
  DiskHealthSmartInfo info;
  info.diskIdentifer = identifier;
  const json* nvme = member(answer, "nvme_smart_health_information_log");
  if (nvme) readNvmeLog(*nvme, info, hotTemperature);
  info.transferMode = transferMode(answer);
  info.serailNumber = textOf(answer, "serial_number");
  info.firmwareVersion = textOf(answer, "firmware_version");
  if (!nvme) {
    if (const json* temperature = member(answer, "temperature"); temperature && member(*temperature, "current")) {
      info.tempValue = int32Of(*temperature, "current");
      info.tempStatus = judgeTemperature(info.tempValue, hotTemperature);
    }
  }
  if (member(answer, "power_cycle_count")) info.powerOnCount = int64Of(answer, "power_cycle_count");
  if (const json* powerOn = member(answer, "power_on_time")) info.powerOnHours = int64Of(*powerOn, "hours");
  if (const json* attributes = member(answer, "ata_smart_attributes")) {
    readAtaTable(*attributes, info, nvme != nullptr);
  } else {
    info.makeDefaultAttributeThreshot(hotTemperature);
  }
  return info;
}
