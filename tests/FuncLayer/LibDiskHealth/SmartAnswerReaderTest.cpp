// The SMART reader over answers in the layout smartctl 7.3 writes.
#include "FuncLayer/LibDiskHealth/SmartAnswerReader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using nlohmann::json;

// A row of the ATA table. `worst` follows `value` and `when_failed` stays empty, so a row can be
// judged only by value, threshold and `prefailure`. The flags' number and text do not follow
// `prefailure`; the boolean alone carries it.
json ataAttribute(int id, const char* name, int value, int thresh, bool prefailure) {
  return {{"id", id},
          {"name", name},
          {"value", value},
          {"worst", value},
          {"thresh", thresh},
          {"when_failed", ""},
          {"flags", {{"value", 51}, {"string", "PO--CK "}, {"prefailure", prefailure}}},
          {"raw", {{"value", 0}, {"string", "0"}}}};
}

// An ATA answer around the given rows. `smart_status` says passed whatever the table holds, so a
// bad verdict in these tests comes from the rows and not from the drive's own word.
json ataAnswer(int temperature, std::vector<json> table) {
  json answer = json::parse(R"({
    "json_format_version": [1, 0],
    "smartctl": {"version": [7, 3], "svn_revision": "5338", "argv": ["smartctl", "-a", "-j", "disk2"], "exit_status": 0},
    "device": {"name": "/dev/disk2", "info_name": "/dev/disk2", "type": "ata", "protocol": "ATA"},
    "model_name": "Samsung SSD 860 EVO 500GB", "serial_number": "S3Z9NB0K123", "firmware_version": "RVT04B6Q",
    "sata_version": {"string": "SATA 3.3", "value": 511},
    "smart_support": {"available": true, "enabled": true},
    "smart_status": {"passed": true},
    "power_on_time": {"hours": 4213}, "power_cycle_count": 612})");
  answer["temperature"] = {{"current", temperature}};
  answer["ata_smart_attributes"] = {{"revision", 1}, {"table", table}};
  return answer;
}

// An NVMe answer whose health log is a healthy one with the fields of `log` laid over it. A field
// given as null is taken out altogether, which is how a test asks for a value the drive did not
// report. The drive's own verdict stays passed here too.
json nvmeAnswer(json log) {
  json answer = json::parse(R"({
    "json_format_version": [1, 0],
    "smartctl": {"version": [7, 3], "exit_status": 0},
    "device": {"name": "/dev/disk0", "info_name": "/dev/disk0", "type": "nvme", "protocol": "NVMe"},
    "model_name": "APPLE SSD AP0512M", "serial_number": "C02713708", "firmware_version": "1381.100",
    "nvme_pci_vendor": {"id": 4203, "subsystem_id": 4203},
    "smart_status": {"passed": true, "nvme": {"value": 0}},
    "power_on_time": {"hours": 870}, "power_cycle_count": 151})");
  json base = {{"critical_warning", 0},       {"temperature", 33},  {"available_spare", 100},
               {"available_spare_threshold", 10}, {"percentage_used", 3}, {"data_units_read", 1000},
               {"data_units_written", 2000},  {"host_reads", 7},      {"host_writes", 2},
               {"controller_busy_time", 5},   {"power_cycles", 151},  {"power_on_hours", 870},
               {"unsafe_shutdowns", 9},       {"media_errors", 0},    {"num_err_log_entries", 0}};
  // A call with {} passes a JSON null, and update() throws for anything but an object.
  if (!log.is_object()) log = json::object();
  base.update(log);
  // update() has copied the nulls into the base as well; erasing the keys there makes the fields
  // absent instead of null. The loop walks `log` and erases from `base`, so its iterator stays
  // valid.
  for (auto it = log.begin(); it != log.end(); ++it) {
    if (it->is_null()) base.erase(it.key());
  }
  answer["nvme_smart_health_information_log"] = base;
  return answer;
}

// A row fails when its value is at or below its threshold, unless the threshold is 0: 36 against
// 36 fails, 37 against 36 does not, and 0 against 0 does not either. A failed row is 1 (bad) if it
// is a prefailure attribute and 2 (warning) if it is a usage one, but either kind makes the whole
// disk Bad, as 40 against 45 shows.
TEST(SmartAnswerReader, AtaAnswersAreJudgedAtOrBelowTheirThresholds) {
  struct Case {
    const char* what;
    std::vector<json> table;
    int health;
    std::vector<int> states;
  } cases[] = {
      {"healthy",
       {ataAttribute(1, "Raw_Read_Error_Rate", 100, 6, true), ataAttribute(9, "Power_On_Hours", 95, 0, false)},
       twkDiskHealthStatusGood,
       {0, 0}},
      {"reallocated sectors at the threshold",
       {ataAttribute(5, "Reallocated_Sector_Ct", 36, 36, true), ataAttribute(9, "Power_On_Hours", 95, 0, false)},
       twkDiskHealthStatusBad,
       {1, 0}},
      {"usage attribute below its threshold", {ataAttribute(190, "Airflow_Temperature_Cel", 40, 45, false)},
       twkDiskHealthStatusBad,
       {2}},
      {"one above the threshold", {ataAttribute(5, "Reallocated_Sector_Ct", 37, 36, true)}, twkDiskHealthStatusGood, {0}},
      {"a threshold of 0 never fails", {ataAttribute(199, "UDMA_CRC_Error_Count", 0, 0, false)},
       twkDiskHealthStatusGood,
       {0}},
  };
  // The temperature is held at 35, below the warning, so that only the table differs between the
  // cases.
  for (const Case& c : cases) {
    const DiskHealthSmartInfo info = SmartAnswerReader::readSmartInfo(ataAnswer(35, c.table), "disk2");
    EXPECT_EQ(info.healthStatus, c.health) << c.what;
    ASSERT_TRUE(info.attributeArray) << c.what;
    // A wrong number of rows has to stop the test here, before the loop indexes by the expected
    // states.
    ASSERT_EQ(info.attributeArray->size(), c.states.size()) << c.what;
    for (size_t i = 0; i < c.states.size(); ++i) EXPECT_EQ((*info.attributeArray)[i].stValue, c.states[i]) << c.what;
  }
}

// A number the answer does not hold reads as -1, which a real 0 cannot be mistaken for; an ATA
// answer has no health value and no host writes in the NVMe sense.
TEST(SmartAnswerReader, AtaFieldsAndNoNvmeValues) {
  const auto info = SmartAnswerReader::readSmartInfo(
      ataAnswer(35, {ataAttribute(5, "Reallocated_Sector_Ct", 100, 36, true)}), "disk2");
  EXPECT_EQ(info.diskIdentifer, "disk2");
  // The version's text and its value are joined by a space.
  EXPECT_EQ(info.transferMode, "SATA 3.3 511");
  EXPECT_EQ(info.serailNumber, "S3Z9NB0K123");
  EXPECT_EQ(info.firmwareVersion, "RVT04B6Q");
  EXPECT_EQ(info.powerOnHours, 4213);
  EXPECT_EQ(info.powerOnCount, 612);
  EXPECT_EQ(info.tempValue, 35);
  EXPECT_EQ(info.healthValue, -1);
  EXPECT_EQ(info.totalHostWrite, -1);
  const auto& row = info.attributeArray->front();
  EXPECT_EQ(row.idValue, 5);
  EXPECT_EQ(row.strAttribute, "Reallocated_Sector_Ct");
  EXPECT_EQ(row.current, 100);
  EXPECT_EQ(row.threshold, 36);
}

// The limit belongs to the warning: 59 is normal, 60 is not. Both protocols share the rule, though
// they keep the temperature in different places of the answer.
TEST(SmartAnswerReader, AHotDiskIsTheWarning) {
  struct Case {
    int celsius, status;
  } cases[] = {{25, twkDiskTemperatureStatusNormal},
               {59, twkDiskTemperatureStatusNormal},
               {60, twkDiskTemperatureStatusWarning},
               {71, twkDiskTemperatureStatusWarning}};
  for (const Case& c : cases) {
    const auto ata = SmartAnswerReader::readSmartInfo(ataAnswer(c.celsius, {}), "disk2");
    EXPECT_EQ(ata.tempValue, c.celsius);
    EXPECT_EQ(ata.tempStatus, c.status) << "ATA at " << c.celsius;
    const auto nvme = SmartAnswerReader::readSmartInfo(nvmeAnswer({{"temperature", c.celsius}}), "disk0");
    EXPECT_EQ(nvme.tempStatus, c.status) << "NVMe at " << c.celsius;
    // Row 0 of the NVMe table is the temperature, and its state must agree with the record's
    // status.
    EXPECT_EQ((*nvme.attributeArray)[0].stValue,
              c.status == twkDiskTemperatureStatusWarning ? int{twkDiskHealthAttributeSTWarning} : 0);
  }
  // A threshold of the service's own.
  EXPECT_EQ(SmartAnswerReader::readSmartInfo(ataAnswer(45, {}), "disk2", 45).tempStatus,
            twkDiskTemperatureStatusWarning);
  // No temperature read: no judgement.
  json noTemperature = ataAnswer(35, {});
  // Unread is -1, which a bare comparison with the limit would call normal; the status None keeps
  // the two apart.
  noTemperature.erase("temperature");
  const auto ata = SmartAnswerReader::readSmartInfo(noTemperature, "disk2");
  EXPECT_EQ(ata.tempValue, -1);
  EXPECT_EQ(ata.tempStatus, twkDiskTemperatureStatusNone);
  // The null makes nvmeAnswer drop the field, so this is the NVMe form of the same case.
  const auto nvme = SmartAnswerReader::readSmartInfo(nvmeAnswer({{"temperature", nullptr}}), "disk0");
  EXPECT_EQ(nvme.tempValue, -1);
  EXPECT_EQ(nvme.tempStatus, twkDiskTemperatureStatusNone);
}

// The healthy log read field by field. It is also the baseline for the warning cases, which change
// only the fields they name.
TEST(SmartAnswerReader, NvmeLogValuesAndHealth) {
  const auto info = SmartAnswerReader::readSmartInfo(nvmeAnswer({}), "disk0");
  EXPECT_EQ(info.healthStatus, twkDiskHealthStatusGood);
  // The log gives 100 for the spare and 3 for the percentage used. Both the spare and the health
  // value read 97, so the used share has been taken off.
  EXPECT_EQ(info.availableSpare, 97);
  EXPECT_EQ(info.healthValue, 97);
  EXPECT_EQ(info.lifeUsed, 3);
  EXPECT_EQ(info.availableSpareShold, 10);
  // NVMe counts data in units of 1000 blocks of 512 bytes, so 1000 units are 512000000 bytes.
  EXPECT_EQ(info.dataUnitsRead, 1000 * 512000LL);
  EXPECT_EQ(info.dataUnitsWritten, 2000 * 512000LL);
  EXPECT_EQ(info.totalHostRead, 7);  // commands are counted, not converted to bytes
  EXPECT_EQ(info.totalHostWrite, 2);
  EXPECT_EQ(info.powerOnHours, 870);
  EXPECT_EQ(info.powerOnCount, 151);
  EXPECT_EQ(info.unSafeShutdowns, 9);
  EXPECT_EQ(info.transferMode, "NVMe 4203");
  ASSERT_TRUE(info.attributeArray);
  EXPECT_EQ(info.attributeArray->size(), 15u);
  // No row may complain about a healthy log, or the states expected in the warning cases would
  // prove nothing.
  for (const auto& row : *info.attributeArray) EXPECT_EQ(row.stValue, 0) << row.idValue;

  // Huge counters saturate instead of wrapping.
  const auto huge = SmartAnswerReader::readSmartInfo(nvmeAnswer({{"data_units_read", 1ULL << 62}}), "disk0");
  // 2^62 fits a signed 64-bit number by itself; it is the multiplication by 512000 that would
  // overflow. A wrapped result could come out small or negative.
  EXPECT_EQ(huge.dataUnitsRead, INT64_MAX);
}

// A critical warning outranks errors: with both present the disk is Critical, not Bad. Errors
// alone, of media or in the log, make it Bad. `rows` names only the rows a case cares about, so an
// empty list checks the health alone.
TEST(SmartAnswerReader, NvmeWarningsAndErrorsCountAgainstTheDisk) {
  struct Case {
    const char* what;
    json log;
    int health;
    std::vector<std::pair<int, int>> rows;  // id, state
  } cases[] = {
      {"critical warning", {{"critical_warning", 4}}, twkDiskHealthStatusCritical, {}},
      {"media errors",
       {{"media_errors", 12}},
       twkDiskHealthStatusBad,
       {{14, twkDiskHealthAttributeSTBad}, {16, twkDiskHealthAttributeSTWarning}, {17, twkDiskHealthAttributeSTWarning}}},
      {"error-log entries", {{"num_err_log_entries", 40}}, twkDiskHealthStatusBad, {{15, twkDiskHealthAttributeSTBad}}},
      {"critical warning wins", {{"critical_warning", 1}, {"media_errors", 1}}, twkDiskHealthStatusCritical, {}},
      {"spare used up", {{"available_spare", 3}, {"percentage_used", 104}}, twkDiskHealthStatusGood,
       {{3, twkDiskHealthAttributeSTBad}, {5, twkDiskHealthAttributeSTWarning}}},
  };
  // The last case shows that the rows do not decide the health by themselves: a spare of 3 under
  // its threshold of 10 is a bad row and 104 percent used is a warning, yet the disk stays Good.
  for (const Case& c : cases) {
    const auto info = SmartAnswerReader::readSmartInfo(nvmeAnswer(c.log), "disk0");
    EXPECT_EQ(info.healthStatus, c.health) << c.what;
    for (auto [id, state] : c.rows) {
      bool found = false;
      for (const auto& row : *info.attributeArray) {
        // Rows are found by their id, since the ids have gaps and do not match the positions.
        if (row.idValue != id) continue;
        EXPECT_EQ(row.stValue, state) << c.what << " row " << id;
        found = true;
      }
      // Without this a missing row would pass unnoticed, because the loop would simply compare
      // nothing.
      EXPECT_TRUE(found) << id;
    }
  }
}

// Available and enabled are separate answers: a disk can have SMART and have it switched off,
// which counts as supported.
TEST(SmartAnswerReader, SupportFlagsOfDevicesWithAndWithoutSmart) {
  auto support = [](const char* text) {
    // The parsed answer is dereferenced without a check, so the texts given here must be whole
    // JSON objects.
    return SmartAnswerReader::readSupport(*SmartAnswerReader::parse(text), "disk3");
  };
  auto on = support(R"({"device": {"protocol": "ATA"}, "smart_support": {"available": true, "enabled": true}})");
  EXPECT_TRUE(on.bsmart_support);
  EXPECT_TRUE(on.bsmart_enabled);
  auto off = support(R"({"device": {"protocol": "ATA"}, "smart_support": {"available": true, "enabled": false}})");
  EXPECT_TRUE(off.bsmart_support);
  EXPECT_FALSE(off.bsmart_enabled);
  auto none = support(R"({"device": {"protocol": "ATA"}, "smart_support": {"available": false}})");
  EXPECT_FALSE(none.bsmart_support);
  // The record carries the identifier the caller passed; this answer names no device at all.
  EXPECT_EQ(none.diskIdentifer, "disk3");
  // smartctl 7.3 names no "smart_support" for NVMe: its health log is always there.
  auto nvme = support(R"({"device": {"protocol": "NVMe"}, "nvme_pci_vendor": {"id": 4203}})");
  EXPECT_TRUE(nvme.bsmart_support);
  EXPECT_TRUE(nvme.bsmart_enabled);
  // The tool could not open the device.
  auto failed = support(R"({"smartctl": {"exit_status": 2, "messages": [{"string": "open failed"}]}})");
  // This answer has neither a protocol nor "smart_support", so there is nothing to conclude
  // support from.
  EXPECT_FALSE(failed.bsmart_support);
}

// Switching SMART on is judged by the exit_status inside the answer. A missing one counts as
// success, so the read that follows gets its chance; 1, 2 and 4 all refuse.
TEST(SmartAnswerReader, EnableAnswersAndTheToolsOwnErrorExits) {
  auto enabled = [](const char* text) { return SmartAnswerReader::readEnabled(*SmartAnswerReader::parse(text)); };
  EXPECT_TRUE(enabled(R"({"smartctl": {"exit_status": 0}})"));
  EXPECT_TRUE(enabled(R"({"json_format_version": [1, 0]})"));   // no "smartctl": read on
  EXPECT_FALSE(enabled(R"({"smartctl": {"exit_status": 4}})"));  // device lacks SMART
  EXPECT_FALSE(enabled(R"({"smartctl": {"exit_status": 2}})"));  // open failed
  EXPECT_FALSE(enabled(R"({"smartctl": {"exit_status": 1}})"));  // command line
  std::string why;
  // "[1, 2]" is valid JSON and is refused all the same: an answer has to be an object, as the
  // readers look up their fields by name. The others are plain text, an object cut short and bytes
  // that are not UTF-8.
  for (const char* text : {"", "smartctl: unrecognized option", "[1, 2]", "{\"cut\": ", "\xff\xfe{}"}) {
    EXPECT_FALSE(SmartAnswerReader::parse(text, &why)) << text;
    EXPECT_FALSE(why.empty());
  }
}

// The protocol is matched in either case of letters, and details are added only where the answer
// has them. An NVMe vendor id alone leaves plain "NVMe", while nvmeAnswer, which gives a
// subsystem_id as well, reads "NVMe 4203". An unknown or missing protocol gives "--".
TEST(SmartAnswerReader, TransferModeTexts) {
  struct Case {
    const char* answer;
    const char* mode;
  } cases[] = {
      {R"({"device": {"protocol": "ata"}})", "SATA"},
      {R"({"device": {"protocol": "ATA"}, "sata_version": {"string": "SATA 3.2", "value": 255}})", "SATA 3.2 255"},
      {R"({"device": {"protocol": "SCSI"}, "scsi_vendor": "WD"})", "SCSI WD"},
      {R"({"device": {"protocol": "NVMe"}, "nvme_pci_vendor": {"id": 5197}})", "NVMe"},
      {R"({"device": {"protocol": "Unknown"}})", "--"},
      {R"({})", "--"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SmartAnswerReader::transferMode(*SmartAnswerReader::parse(c.answer)), c.mode) << c.answer;
  }
  // Even an empty object gives a record, with what is missing marked field by field.
  const auto info = SmartAnswerReader::readSmartInfo(json::object(), "disk4");
  EXPECT_FALSE(info.serailNumber);  // a missing serial number is absent, not "--"
  // Without a verdict, table or log the health is None; silence must not read as Good.
  EXPECT_EQ(info.healthStatus, twkDiskHealthStatusNone);
}

// A record nobody has filled yet shows "--" for its serial number, unlike one read from an answer
// without it, where the number is absent. The table does not exist until it is asked for.
TEST(DiskHealthSmartInfo, DefaultTableOfANewRecord) {
  DiskHealthSmartInfo info;
  EXPECT_FALSE(info.firmwareVersion);
  EXPECT_EQ(info.serailNumber, "--");
  EXPECT_EQ(info.transferMode, "--");
  EXPECT_FALSE(info.attributeArray);
  info.makeDefaultAttributeThreshot();
  info.makeDefaultAttributeThreshot();  // replaces, never appends
  // Two calls leave 15 rows, not 30. ASSERT guards the loop below, which indexes all 15.
  ASSERT_EQ(info.attributeArray->size(), 15u);
  // Ids 1 and 4 are not in the table, so position and id differ: position 2 is id 5.
  const int ids[] = {2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
  // Nothing read: the temperature (-1) is not hot; no spare is "bad"; empty counters warn.
  const int states[] = {0, 1, 2, 2, 2, 2, 2, 0, 2, 2, 2, 0, 0, 0, 0};
  for (size_t i = 0; i < 15; ++i) {
    EXPECT_EQ((*info.attributeArray)[i].idValue, ids[i]);
    EXPECT_EQ((*info.attributeArray)[i].stValue, states[i]) << ids[i];
  }
  EXPECT_EQ((*info.attributeArray)[1].strAttribute, "Avaliable Spare");
  // Compared with the record's own constant, so the test follows when the default limit changes.
  EXPECT_EQ((*info.attributeArray)[0].threshold, DiskHealthSmartInfo::kDefaultHotTemperature);
  EXPECT_EQ((*info.attributeArray)[14].strAttribute, "Warning Composite Temperature Time");
}

}  // namespace
