// Reading a served partition back with the ntfs-3g tools: the partition's
// window is copied out of its disk image, and the tools run on the copy.
#pragma once

#include <string>

#include "support/MacsimMachine.h"

namespace vctest {

// Copies `devicePath`'s bytes into `out`.
bool copyWindow(const MacsimMachine& machine, const std::string& devicePath, const std::string& out);
// The same for a window resolved earlier (its disk may be gone since).
bool copyWindow(const vc::DeviceWindow& window, const std::string& out);
// Standard output of a tool run with argv; empty on failure.
std::string toolOutput(const std::string& program, const std::vector<std::string>& args, int* status = nullptr);

}  // namespace vctest
