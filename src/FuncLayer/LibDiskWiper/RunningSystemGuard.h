// RunningSystemGuard: tells whether a device window belongs to the running
// system: the whole disk that holds its APFS physical store, the store
// itself, or the container disk. Asks the disk tool ("diskutil info -plist
// /") at each check; when the tool gives no answer every window is refused.
//
// Threads: any; the runner must allow it (the shared one does).
#pragma once

#include <set>
#include <string>

#include "Platform/DeviceNodes.h"

namespace vc {
class ProcessRunner;
class PlistValue;
}

namespace RunningSystemGuard {

bool IsProtected(const vc::DeviceWindow& window);
bool IsProtected(const vc::DeviceWindow& window, vc::ProcessRunner& runner);
// The identifiers a "diskutil info -plist /" answer protects.
std::set<std::string> ProtectedIn(const vc::PlistValue& info);

}  // namespace RunningSystemGuard
