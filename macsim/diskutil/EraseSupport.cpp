/*
 * Turns the words of an erase or partition command into checked values. The helpers that take a
 * ToolContext print their own complaint, so a caller that gets nullopt or false only has to stop.
 * physicalDisk and schemeWord stay silent and report failure as null or an empty string, which
 * leaves the message to the caller.
 */
#include "diskutil/EraseSupport.h"

#include "model/Text.h"
#include "model/VolumeNames.h"
#include "model/RunningSystem.h"

namespace macsim::EraseSupport {

std::optional<Personality> personality(ToolContext& ctx, const Machine& machine, const std::string& word) {
  auto fs = Personalities::find(word, machine.system.extraFilesystems);
  if (!fs) ctx.out(word + " does not appear to be a valid file system format\nUse diskutil listFilesystems to view a list of supported file systems\n");
  return fs;
}

bool nameFits(ToolContext& ctx, const Personality& fs, const std::string& name) {
  // Free space and raw partitions hold no named file system, so whatever name came with them is
  // accepted, even an empty one.
  if (fs.kind == "free" || fs.kind == "raw") return true;
  std::string why;
  if (VolumeNames::forFileSystem(fs.kind, name, &why)) return true;
  ctx.out("Error: " + why + "\n");
  return false;
}

bool notInUse(ToolContext& ctx, Machine& machine, const std::string& wholeId) {
  if (!RunningSystem::onDisk(machine, wholeId)) return true;
  ctx.out("Error: the disk " + wholeId + " holds the running system and cannot be erased\n");
  return false;
}

Disk* physicalDisk(Machine& machine, const Target& t) {
  return t.disk;  // a container is not a physical disk
}

std::string schemeWord(const std::string& word) {
  std::string w = Text::lower(word);
  if (w == "gpt" || w == "gptformat") return "GPT";
  if (w == "mbr" || w == "mbrformat") return "MBR";
  if (w == "apm" || w == "apmformat") return "APM";
  return "";
}

}  // namespace macsim::EraseSupport
