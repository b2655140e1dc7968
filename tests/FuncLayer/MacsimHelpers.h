// Helpers for tests that run the volume and disk operations on a macsim
// machine: the disk tool's calls as argument lists, volume records of the
// machine, and a volume directory that reads the machine's disk listing.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/LibDevOp/TwkVolumeDirectory.h"
#include "support/MacsimMachine.h"

namespace vctest {

using Argv = std::vector<std::string>;

// The argument lists of the calls of `tool`, oldest first.
std::vector<Argv> callsOf(const MacsimMachine& machine, const std::string& tool = "diskutil");
// True when some argument of some call of any tool contains `text`.
bool anyCallContains(const MacsimMachine& machine, const std::string& text);

// The machine's record of a partition's file system or of an APFS volume; null when none.
nlohmann::json volumeRecord(const MacsimMachine& machine, const std::string& identifier);
// The identifiers of the APFS volumes of a container named `name`.
std::vector<std::string> apfsVolumesNamed(const MacsimMachine& machine, const std::string& name);

// Adds an APFS volume to the system container disk1 and forgets the calls it
// took; its identifier, or empty when the volume was not made.
std::string addApfsVolume(const MacsimMachine& machine, const std::string& name);

// Reads "diskutil list -plist" of the current machine once per directory.
TwkVolumeDirectory::Factory macsimDirectories();

}  // namespace vctest
