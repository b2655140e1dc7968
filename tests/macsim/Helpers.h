// Helpers shared by the macsim tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Plist.h"
#include "Platform/ProcessRunner.h"
#include "support/MacsimMachine.h"

namespace macsimtest {

// The property list a tool printed; fails the test when it is none.
vc::PlistValue plistOf(const vc::ProcessResult& result);
// Runs a host program (an oracle such as sgdisk or fsck.fat) with argv.
vc::ProcessResult host(const std::string& program, const std::vector<std::string>& args);
// The bytes of a device window of the machine ("/dev/disk4s2").
std::string windowBytes(const vctest::MacsimMachine& m, const std::string& devicePath);
// A digest of a device window's bytes; holes of a sparse image are read as
// zeros without reading them, so large mostly-empty windows stay cheap.
std::string windowDigest(const vctest::MacsimMachine& m, const std::string& devicePath);
// The first `bytes` bytes of a device window.
std::string windowPrefix(const vctest::MacsimMachine& m, const std::string& devicePath, size_t bytes);
// Copies a device window into a file of its own, for tools without an offset option.
std::string extractWindow(const vctest::MacsimMachine& m, const std::string& devicePath, const std::string& file);
// The partition record of machine.json for "disk4s2".
nlohmann::json partitionRecord(const vctest::MacsimMachine& m, const std::string& id);

}  // namespace macsimtest
