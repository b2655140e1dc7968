// What a test reads back from a macsim machine after a task: the machine's
// records and the disk tool's calls (what blkid finds in a volume's bytes is
// MacsimMachine::probe).
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/MacsimMachine.h"

namespace vctest {

// The machine's record of a partition's file system or of an APFS volume; null when none.
nlohmann::json machineVolume(const MacsimMachine& machine, const std::string& identifier);
// The identifiers of the APFS volumes named `name`.
std::vector<std::string> machineApfsVolumesNamed(const MacsimMachine& machine, const std::string& name);
// The argument lists of the disk tool's calls whose first argument is `verb`.
std::vector<std::vector<std::string>> diskutilCalls(const MacsimMachine& machine, const std::string& verb);
// The disk tool's view: true when "diskutil info" knows the device.
bool machineKnows(const MacsimMachine& machine, const std::string& identifier);

}  // namespace vctest
