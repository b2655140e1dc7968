#include "FuncLayer/LibDiskHealth/DiskHealthSmartInfo.h"

namespace {

DiskHealthAttributeThresholdEntry row(bool flagged, int32_t state, int32_t id, const char* name, int32_t current,
                                      int32_t threshold) {
  return {flagged ? state : int32_t{twkDiskHealthAttributeSTNormal}, id, std::string(name), current, threshold};
}

}  // namespace

void DiskHealthSmartInfo::makeDefaultAttributeThreshot(int32_t hotTemperature) {
  constexpr int32_t bad = twkDiskHealthAttributeSTBad, warn = twkDiskHealthAttributeSTWarning;
  const bool errors = medialDataIntegrityErrors > 0;
  attributeArray = std::vector<DiskHealthAttributeThresholdEntry>{
      row(tempValue >= hotTemperature, warn, 2, "Composite Temperature", tempValue, hotTemperature),
      row(availableSpare < 2, bad, 3, "Avaliable Spare", availableSpare, 1),
      row(availableSpare < 0, warn, 5, "Life Percentage Used", lifeUsed, 0),
      row(dataUnitsRead <= 0, warn, 6, "Data Units Read", 100, 0),
      row(dataUnitsWritten <= 0, warn, 7, "Data Units Written", 100, 0),
      row(totalHostRead <= 0, warn, 8, "Host Read Commands", 100, 0),
      row(totalHostWrite <= 0, warn, 9, "Host Write Commands", 100, 0),
      row(controllerBusyTime < 0, warn, 10, "Controller Busy Time", 100, 0),
      row(powerOnCount <= 0, warn, 11, "Power Cycles", 100, 0),
      row(powerOnHours <= 0, warn, 12, "Power On Hours", 100, 0),
      row(unSafeShutdowns <= 0, warn, 13, "Unsafe Shutdowns", unSafeShutdowns, 0),
      // Error counts count against a disk once there is one, as in its health judgement.
      row(errors, bad, 14, "Media and Data Integrity Errors", 100, 0),
      row(errorInfoLogEntries > 0, bad, 15, "Error Information Log Entries", 100, 0),
      row(errors, warn, 16, "Warning Composite Temperature Time", 100, 0),
      row(errors, warn, 17, "Warning Composite Temperature Time", 100, 0),
  };
}
