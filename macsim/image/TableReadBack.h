// TableReadBack: a partition's type as the device itself holds it, for the
// check of a table just written. Reads pass the kernel's cache
// (Backing::readFromDevice; root's monitor reads a device it serves so),
// which may keep what was written while the device kept other bytes.
//
// GPT: both headers and both entry arrays are read and must pass their CRCs
// and name the same type; MBR: the entry as the kernel lists it (sector 0
// and the EBR chain, vc::MbrListing). Plain functions; any thread.
#pragma once

#include <optional>
#include <string>

namespace macsim::TableReadBack {

// The type of partition `index` in the table of `scheme` ("GPT": the type
// GUID in upper case; "MBR": "0x0c"). Nothing, with `why`, when the device
// cannot be read (the system's words), its table does not check, or it
// holds no such entry.
std::optional<std::string> entryType(const std::string& path, const std::string& scheme, int index, std::string* why);

}  // namespace macsim::TableReadBack
