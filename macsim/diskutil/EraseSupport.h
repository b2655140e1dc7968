// EraseSupport: checks shared by the erase and partition verbs.
#pragma once

#include <optional>
#include <string>

#include "core/ToolContext.h"
#include "model/Lookup.h"
#include "model/Personalities.h"

namespace macsim::EraseSupport {

// The personality for `word`, or nullopt after printing the disk tool's complaint.
std::optional<Personality> personality(ToolContext& ctx, const Machine& machine, const std::string& word);
// True when `name` is valid for `fs` (printing why not otherwise).
bool nameFits(ToolContext& ctx, const Personality& fs, const std::string& name);
// True when no volume of the whole disk belongs to the running system.
bool notInUse(ToolContext& ctx, Machine& machine, const std::string& wholeId);
// The whole physical disk a target names (a partition names its disk).
Disk* physicalDisk(Machine& machine, const Target& target);
// "GPT", "MBR" from "GPT", "GPTFormat", "MBR", "MBRFormat" (case ignored); "" otherwise.
std::string schemeWord(const std::string& word);

}  // namespace macsim::EraseSupport
