/*
 * Looks up volumes and tool calls by reading the machine's JSON anew on each call, so a result is
 * a snapshot that later tasks do not change. Absent fields fall back to empty defaults and simply
 * fail to match. Only the last function asks the disk tool itself instead of the records.
 */
#include "MachineProbe.h"


#include "Platform/Plist.h"

namespace vctest {

using nlohmann::json;

json machineVolume(const MacsimMachine& machine, const std::string& identifier) {
  const json m = machine.machine();
  for (const auto& disk : m.value("disks", json::array())) {
    for (const auto& p : disk.value("partitions", json::array())) {
      // Partitions are matched by a built name: disk "disk4" with index 1 is "disk4s1". APFS
      // volumes below carry their own id.
      if (disk.value("id", std::string()) + "s" + std::to_string(p.value("index", 0)) == identifier) {
        return p.value("volume", json());
      }
    }
  }
  for (const auto& c : m.value("containers", json::array())) {
    for (const auto& v : c.value("volumes", json::array())) {
      if (v.value("id", std::string()) == identifier) return v;
    }
  }
  return nullptr;
}

std::vector<std::string> machineApfsVolumesNamed(const MacsimMachine& machine, const std::string& name) {
  std::vector<std::string> ids;
  // value() returns a copy, which the loop keeps alive after the temporary machine record is gone.
  for (const auto& c : machine.machine().value("containers", json::array())) {
    for (const auto& v : c.value("volumes", json::array())) {
      if (v.value("name", std::string()) == name) ids.push_back(v.value("id", std::string()));
    }
  }
  return ids;
}

std::vector<std::vector<std::string>> diskutilCalls(const MacsimMachine& machine, const std::string& verb) {
  std::vector<std::vector<std::string>> out;
  for (const json& call : machine.calls()) {
    const auto argv = call.value("argv", std::vector<std::string>());
    if (call.value("tool", std::string()) == "diskutil" && !argv.empty() && argv[0] == verb) out.push_back(argv);
  }
  return out;
}

bool machineKnows(const MacsimMachine& machine, const std::string& identifier) {
  const auto result = machine.run("diskutil", {"info", "-plist", identifier});
  const auto info = vc::Plist::parse(result.out);
  // Output that does not parse as a plist counts as unknown too; the exit status is not consulted.
  return info && !info->boolean("Error");
}

}  // namespace vctest
