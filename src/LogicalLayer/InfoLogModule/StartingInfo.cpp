/*
 * Turns the start-up inventory of disks, machine details and extension state into reports on the
 * page "Starting". The disk report is nested: sendInfoDisk() builds one object per disk, and each
 * of these holds an array of its volumes. The JSON type keeps insertion order, so keys appear in
 * the order they are assigned.
 */
#include "LogicalLayer/InfoLogModule/StartingInfo.h"

#include "LogicalLayer/InfoLogModule/ReportAttribute.h"
#include "LogicalLayer/InfoLogModule/TwkInfoLog.h"

namespace {

using Json = nlohmann::ordered_json;

// Sizes arrive signed and are printed as unsigned: 4096 gives "4096", but -1 would give
// 18446744073709551615.
std::string unsignedText(int64_t value) { return ReportAttribute::format("%llu", static_cast<uint64_t>(value)); }

Json partitionObject(UIVolumeEntry& volume) {
  // Written to the caller's record, not a copy, which is why the references along this path are
  // not const. It also makes the dereference below valid.
  if (!volume.filesystemName) volume.filesystemName = "Unknown";
  Json object = Json::object();
  object["Partition"] = "Partition " + std::to_string(volume.u32Index);
  object["Name"] = volume.volumeName.value_or("");
  object["Size"] = unsignedText(volume.totalSize);
  object["Used"] = unsignedText(volume.usedSize);
  object["type"] = *volume.filesystemName;
  object["ClusterSize"] = std::to_string(volume.blockSize);
  object["LowSpace"] = "false";
  return object;
}

Json diskObject(UIDiskEntry& disk) {
  Json object = Json::object();
  object["Name"] = disk.diskIdentifier.value_or("");
  // These keys are sent with empty text, so the object keeps the same shape for each disk.
  for (const char* blank : {"Type", "SerialNumber", "PowerOnHours", "RPM"}) object[blank] = "";
  object["ModelName"] = disk.diskName.value_or("");
  object["Size"] = unsignedText(disk.diskSize);
  // Left out when unknown, unlike the other optional fields, which are sent as empty text.
  if (disk.partionMap) object["PartitionTable"] = *disk.partionMap;
  object["Removable"] = ReportAttribute::trueFalse(disk.isExternal);
  object["BusType"] = disk.busProtocol.value_or("");
  Json partitions = Json::array();
  for (UIVolumeEntry& volume : disk.pArrVolume) partitions.push_back(partitionObject(volume));
  object["Partitions"] = std::move(partitions);
  return object;
}

}  // namespace

void StartingInfo::sendInfoStart(const std::string&, const std::string&, const std::string&, bool) {}

void StartingInfo::sendInfoDisk(std::vector<UIDiskEntry>& disks) {
  // Starts as an explicit array: a default-made Json is null, so with no disks the report would
  // carry null instead of an empty list.
  Json list = Json::array();
  for (UIDiskEntry& disk : disks) list.push_back(diskObject(disk));
  TwkInfoLog::sendAliyunLog("Starting", "Info_Disk", ReportAttribute().setJson("Disks", std::move(list)).text(), "");
}

void StartingInfo::sendInfoDevice(const std::string& model, const std::string& cpu, const std::string& gpu,
                                  const std::string& ram) {
  const std::string attribute =
      ReportAttribute().set("model", model).set("CPU", cpu).set("GPU", gpu).set("RAM", ram).text();
  TwkInfoLog::sendAliyunLog("Starting", "Info_Device", attribute, "");
}

void StartingInfo::sendInfoExtentionStatus(bool sipDisabled, bool extentionAllowed) {
  const std::string attribute = ReportAttribute()
                                    .set("SIP_Disabled", ReportAttribute::trueFalse(sipDisabled))
                                    .set("ExtentionAllowed", ReportAttribute::trueFalse(extentionAllowed))
                                    .text();
  TwkInfoLog::sendAliyunLog("Starting", "Info_ExtentionStatus", attribute, "");
}
