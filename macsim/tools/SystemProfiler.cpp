// system_profiler: SPStorageDataType and SPiBridgeDataType (XML), and the
// text of SPHardwareDataType and SPDisplaysDataType.
#include "Platform/Plist.h"
#include "model/Text.h"
#include "tools/MountedVolumes.h"
#include "tools/Tools.h"

namespace macsim {
namespace {

using vc::PlistArray;
using vc::PlistValue;

// The drive's part of a volume's entry. Yes and no are written as strings, not as plist booleans,
// and a scheme other than GPT or MBR, an empty one included, becomes the unknown type.
PlistValue physicalDrive(const Disk& d) {
  PlistValue drive;
  drive.set("device_name", d.mediaName);
  drive.set("is_internal_disk", d.internal ? "yes" : "no");
  drive.set("media_name", d.mediaName + " Media");
  // An unknown medium leaves the key out altogether, so a reader must expect it to be missing.
  if (!d.mediumType.empty()) drive.set("medium_type", d.mediumType);
  drive.set("partition_map_type", d.scheme == "GPT" ? "guid_partition_map_type" : d.scheme == "MBR" ? "mbr_partition_map_type" : "unknown_partition_map_type");
  drive.set("protocol", d.bus);
  drive.set("smart_status", d.smartStatus);
  return drive;
}

// One item per mounted volume, so two volumes on one disk each carry their own copy of its drive
// entry. With no volumes the report is still made, with an empty list.
PlistValue storage(const Machine& m, const MachineStore& store) {
  PlistArray items;
  for (const MountedVolume& v : mountedVolumes(m, store)) {
    PlistValue item;
    item.set("_name", v.name);
    item.set("bsd_name", v.id);
    item.set("file_system", v.fsName);
    item.set("free_space_in_bytes", v.available);
    item.set("mount_point", v.mountPoint);
    item.set("size_in_bytes", v.total);
    item.set("volume_uuid", v.uuid);
    item.set("writable", v.writable ? "yes" : "no");
    // A volume with no disk behind it has no drive entry; the test also guards the dereference.
    if (v.disk) item.set("physical_drive", physicalDrive(*v.disk));
    items.push_back(item);
  }
  return PlistValue(vc::PlistDict{{"_dataType", "SPStorageDataType"}, {"_items", items}});
}

// A machine without the chip still gets its report, with an empty `_items`; a reader tells the two
// apart by the list, not by a missing report.
PlistValue ibridge(const SystemInfo& s) {
  PlistArray items;
  if (s.hasT2) {
    items.push_back(PlistValue(vc::PlistDict{{"_name", "Controller Information"},
                                             {"ibridge_model_name", "Apple T2 Security Chip"},
                                             {"ibridge_secure_boot", "Full Security"}}));
  }
  return PlistValue(vc::PlistDict{{"_dataType", "SPiBridgeDataType"}, {"_items", items}});
}

// Cores are half the recorded CPU count, so 16 prints as 8, while sysctl's hw.ncpu prints the full
// 16. The shift by 30 turns bytes into whole GB: 17179869184 gives 16, and any fraction is
// dropped.
std::string hardwareText(const SystemInfo& s) {
  return "Hardware:\n\n    Hardware Overview:\n\n      Model Name: " + s.modelName + "\n      Model Identifier: " +
         s.modelIdentifier + "\n      Processor Name: " + s.cpuBrand + "\n      Total Number of Cores: " +
         std::to_string(s.cpuCount / 2) + "\n      Memory: " + std::to_string(s.memoryBytes >> 30) +
         " GB\n      Serial Number (system): " + s.serialNumber + "\n      Hardware UUID: " + s.platformUuid + "\n\n";
}

std::string displaysText(const SystemInfo& s) {
  return "Graphics/Displays:\n\n    " + s.gpu + ":\n\n      Chipset Model: " + s.gpu +
         "\n      Type: GPU\n      Bus: Built-In\n\n";
}

// Goes over the same mountedVolumes list as storage, so the text and the XML name the same
// volumes.
std::string storageText(const Machine& m, const MachineStore& store) {
  std::string out = "Storage:\n\n";
  for (const MountedVolume& v : mountedVolumes(m, store)) {
    out += "    " + v.name + ":\n\n      Free: " + Text::humanSize(v.available) + "\n      Capacity: " +
           Text::humanSize(v.total) + "\n      Mount Point: " + v.mountPoint + "\n      File System: " + v.fsName +
           "\n      BSD Name: " + v.id + "\n\n";
  }
  return out;
}

}  // namespace

// Builds the XML reports and the text side by side and picks one at the end. Types are answered in
// the order given, and a type named twice appears twice.
int runSystemProfiler(ToolContext& ctx) {
  bool xml = false;
  std::vector<std::string> types;
  for (const std::string& a : ctx.args()) {
    // Arguments that are neither "-xml" nor start with "SP" are skipped without an error.
    if (a == "-xml") xml = true;
    else if (a.rfind("SP", 0) == 0) types.push_back(a);
  }
  auto m = ctx.machine();
  if (!m) return 1;
  PlistArray reports;
  std::string text;
  for (const std::string& t : types) {
    if (t == "SPStorageDataType") {
      reports.push_back(storage(*m, ctx.store()));
      text += storageText(*m, ctx.store());
    } else if (t == "SPiBridgeDataType") {
      reports.push_back(ibridge(m->system));
      if (m->system.hasT2) text += "Controller:\n\n    Controller Information:\n\n      Model Name: Apple T2 Security Chip\n\n";
    } else if (t == "SPHardwareDataType") {
      // This type and the displays one add text only: asked for with "-xml", they put nothing in
      // the array.
      text += hardwareText(m->system);
    } else if (t == "SPDisplaysDataType") {
      text += displaysText(m->system);
    }
  }
  // With no type that was recognised, the output is an empty array in XML or empty text, and the
  // status is still 0.
  ctx.out(xml ? vc::Plist::toXml(PlistValue(reports)) : text);
  return 0;
}

}  // namespace macsim
