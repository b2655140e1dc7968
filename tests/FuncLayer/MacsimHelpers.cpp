#include "FuncLayer/MacsimHelpers.h"

#include <gtest/gtest.h>

#include "FuncLayer/Public/TwkShellRun.h"

namespace vctest {
namespace {

class ListingDirectory : public TwkVolumeDirectory {
 public:
  ListingDirectory() : listing_(TwkShellRun::DoCommand("diskutil list -plist").value_or(vc::PlistValue())) {}

  std::vector<std::shared_ptr<TwkContainerEntry>> getDiskContainerList(const std::string& phyDisk) override {
    std::vector<std::shared_ptr<TwkContainerEntry>> out;
    for (const vc::PlistValue& entry : entries()) {
      for (const vc::PlistValue& store : entry.array("APFSPhysicalStores")) {
        if (store.string("DeviceIdentifier").value_or("").rfind(phyDisk + "s", 0) != 0) continue;
        auto c = std::make_shared<TwkContainerEntry>();
        c->diskIdentifier = entry.string("DeviceIdentifier");
        out.push_back(c);
      }
    }
    return out;
  }

  std::vector<std::shared_ptr<TwkVolumeEntry>> getContainerVolumeList(const std::string& container) override {
    std::vector<std::shared_ptr<TwkVolumeEntry>> out;
    for (const vc::PlistValue& entry : entries()) {
      if (entry.string("DeviceIdentifier") != container) continue;
      for (const vc::PlistValue& v : entry.array("APFSVolumes")) out.push_back(volume(v, container));
    }
    return out;
  }

  std::vector<std::shared_ptr<TwkVolumeEntry>> getDiskVolumeList(const std::string& phyDisk) override {
    std::vector<std::shared_ptr<TwkVolumeEntry>> out;
    for (const vc::PlistValue& entry : entries()) {
      if (entry.string("DeviceIdentifier") != phyDisk) continue;
      for (const vc::PlistValue& p : entry.array("Partitions")) {
        if (p.string("Content") != "Apple_APFS") out.push_back(volume(p, phyDisk));
      }
    }
    return out;
  }

 private:
  const vc::PlistArray& entries() const { return listing_.array("AllDisksAndPartitions"); }

  static std::shared_ptr<TwkVolumeEntry> volume(const vc::PlistValue& v, const std::string& parent) {
    auto record = std::make_shared<TwkVolumeEntry>();
    record->diskIdentifier = v.string("DeviceIdentifier");
    record->volumeName = v.string("VolumeName");
    record->parentIdentifier = parent;
    return record;
  }

  vc::PlistValue listing_;
};

}  // namespace

std::vector<Argv> callsOf(const MacsimMachine& machine, const std::string& tool) {
  std::vector<Argv> out;
  for (const nlohmann::json& call : machine.calls()) {
    if (call.value("tool", std::string()) == tool) out.push_back(call.value("argv", Argv()));
  }
  return out;
}

bool anyCallContains(const MacsimMachine& machine, const std::string& text) {
  for (const nlohmann::json& call : machine.calls()) {
    for (const std::string& arg : call.value("argv", Argv())) {
      if (arg.find(text) != std::string::npos) return true;
    }
  }
  return false;
}

nlohmann::json volumeRecord(const MacsimMachine& machine, const std::string& identifier) {
  const nlohmann::json m = machine.machine();
  for (const auto& disk : m.value("disks", nlohmann::json::array())) {
    for (const auto& p : disk.value("partitions", nlohmann::json::array())) {
      if (disk.value("id", std::string()) + "s" + std::to_string(p.value("index", 0)) == identifier) {
        return p.value("volume", nlohmann::json());
      }
    }
  }
  for (const auto& c : m.value("containers", nlohmann::json::array())) {
    for (const auto& v : c.value("volumes", nlohmann::json::array())) {
      if (v.value("id", std::string()) == identifier) return v;
    }
  }
  return nullptr;
}

std::vector<std::string> apfsVolumesNamed(const MacsimMachine& machine, const std::string& name) {
  std::vector<std::string> ids;
  for (const auto& c : machine.machine().value("containers", nlohmann::json::array())) {
    for (const auto& v : c.value("volumes", nlohmann::json::array())) {
      if (v.value("name", std::string()) == name) ids.push_back(v.value("id", std::string()));
    }
  }
  return ids;
}

std::string addApfsVolume(const MacsimMachine& machine, const std::string& name) {
  EXPECT_TRUE(machine.run("diskutil", {"apfs", "addVolume", "disk1", "APFS", name}).ok());
  const auto ids = apfsVolumesNamed(machine, name);
  EXPECT_EQ(ids.size(), 1u) << name;
  machine.clearCalls();
  return ids.size() == 1 ? ids.front() : std::string();
}

TwkVolumeDirectory::Factory macsimDirectories() {
  return [] { return std::make_unique<ListingDirectory>(); };
}

}  // namespace vctest
