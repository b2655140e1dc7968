/*
 * Chooses a reader by the name in the volume's boot sector and turns what that reader finds into
 * one verdict. Judge hands volumes named NTFS or EXFAT to their own functions and everything else
 * it can read to the FAT one. Each of these sets up a parser, stops early when the parser accepts
 * no layout, and leaves the rest to fromCleanAndRecords. That template compares the records with
 * the map only after the clean mark has passed, and NTFS must first show a full shutdown.
 */
#include "FuncLayer/DiskParse/AllocationTrust.h"

#include <string_view>

#include "FuncLayer/DiskParse/CExFatParse.h"
#include "FuncLayer/DiskParse/CFatParse.h"
#include "FuncLayer/DiskParse/CNtfsParse.h"
#include "FuncLayer/DiskParse/VolumeReader.h"

namespace AllocationTrust {
namespace {

// Asked only of a clean volume: the walk is the costly part.
template <class Agreement>
Answer fromCleanAndRecords(FileSystem fs, CleanState state, Agreement agreement) {
  if (state == CleanState::Unreadable) return {fs, Verdict::Unreadable, "its clean mark cannot be read"};
  if (state != CleanState::Clean) return {fs, Verdict::NotClean};
  std::string why;
  switch (agreement(&why)) {
    case MapAgreement::Agrees: return {fs, Verdict::Trusted};
    case MapAgreement::Disagrees: return {fs, Verdict::Disagrees, why};
    // Falls out of the switch to NoMap; the text in why is passed on only with a disagreement.
    case MapAgreement::MapUnreadable: break;
  }
  return {fs, Verdict::NoMap};
}

// Windows' marks first: a hibernated volume may also look dirty, and its
// reason is the one that tells the user what to do.
Answer ntfs(BlockSource* device, uint64_t firstBlock) {
  CNtfsParse parser;
  parser.Init(device, firstBlock);
  if (!parser.IsReady()) return {FileSystem::Ntfs, Verdict::NoMap};
  std::string why;
  switch (parser.GetShutdownState(device, &why)) {
    case CNtfsParse::Shutdown::Full: break;
    case CNtfsParse::Shutdown::Unreadable: return {FileSystem::Ntfs, Verdict::Unreadable, why};
    // Every shutdown state other than Full and Unreadable ends here, before the clean mark is
    // asked for.
    default: return {FileSystem::Ntfs, Verdict::NotShutDown, why};
  }
  return fromCleanAndRecords(FileSystem::Ntfs, parser.GetCleanState(device),
                             [&](std::string* why) { return parser.GetMapAgreement(device, why); });
}

Answer exfat(BlockSource* device, uint64_t firstBlock) {
  CExFatParse parser;
  parser.Init(device, firstBlock);
  if (!parser.GetLayout()) return {FileSystem::ExFat, Verdict::NoMap};
  return fromCleanAndRecords(FileSystem::ExFat, parser.GetCleanState(),
                             [&](std::string* why) { return parser.GetMapAgreement(why); });
}

Answer fat(BlockSource* device, uint64_t firstBlock) {
  CFatParse parser;
  parser.Init(device, firstBlock);
  // This is also where a sector of no known kind ends: the default answer names no file system and
  // says NoMap.
  if (!parser.GetLayout()) return {};
  return fromCleanAndRecords(FileSystem::Fat, parser.GetCleanState(),
                             [&](std::string* why) { return parser.GetMapAgreement(why); });
}

}  // namespace

Answer Judge(BlockSource* device, uint64_t firstBlock) {
  char boot[512] = {};
  VolumeReader reader(device, firstBlock);
  if (!device || !reader.Read(0, boot, sizeof boot)) return {};
  // The view is given its length of 8, so a zero byte in the sector does not cut it short, and the
  // padding spaces take part in the comparisons below.
  const std::string_view name(boot + 3, 8);
  if (name == "NTFS    ") return ntfs(device, firstBlock);
  if (name == "EXFAT   ") return exfat(device, firstBlock);
  return fat(device, firstBlock);
}

const char* VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Trusted: return "trusted";
    case Verdict::NoMap: return "no map this system reads";
    case Verdict::NotClean: return "not cleanly unmounted";
    case Verdict::Unreadable: return "how it was left cannot be read";
    case Verdict::NotShutDown: return "Windows did not shut it down fully";
    case Verdict::Disagrees: return "its records name clusters its map calls free";
  }
  return "?";
}

}  // namespace AllocationTrust
