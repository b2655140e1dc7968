#include "MachineProbe.h"

#include <sstream>

#include "Platform/Plist.h"
#include "Platform/ProcessRunner.h"

namespace vctest {

using nlohmann::json;

json machineVolume(const MacsimMachine& machine, const std::string& identifier) {
  const json m = machine.machine();
  for (const auto& disk : m.value("disks", json::array())) {
    for (const auto& p : disk.value("partitions", json::array())) {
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

std::map<std::string, std::string> probeVolume(const MacsimMachine& machine, const std::string& identifier) {
  std::map<std::string, std::string> out;
  const auto window = machine.window("/dev/" + identifier);
  if (!window) return out;
  vc::ProcessSpec spec;
  spec.program = "blkid";
  spec.args = {"-p", "-o", "export", "-O", std::to_string(window->offset), "-S", std::to_string(window->length),
               window->backingPath};
  const auto result = vc::ProcessRunner::shared().run(spec);
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

bool machineKnows(const MacsimMachine& machine, const std::string& identifier) {
  const auto result = machine.run("diskutil", {"info", "-plist", identifier});
  const auto info = vc::Plist::parse(result.out);
  return info && !info->boolean("Error");
}

}  // namespace vctest
