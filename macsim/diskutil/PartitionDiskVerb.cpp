// partitionDisk: a new partition map with the partitions given as
// (format, name, size) triples, in the count form
// "disk4 2 GPT JHFS+ A 50% ExFAT B R" or the list form "disk4 GPT APFS tmp 1000B".
#include <cctype>

#include "diskutil/EraseSupport.h"
#include "diskutil/Verbs.h"
#include "image/DiskFormatter.h"
#include "model/PartitionPlanner.h"
#include "model/Personalities.h"

namespace macsim::Verbs {
namespace {

// Four digits at most, which keeps the later std::stol far from overflow. "2" passes, while "50%"
// and an empty word do not.
bool allDigits(const std::string& s) {
  if (s.empty() || s.size() > 4) return false;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The device stays the word as typed; partitionDisk looks it up only after the whole command has
// parsed.
struct Request {
  std::string device, scheme = "GPT";
  std::vector<PlanRequest> parts;
};

// Expects at least one argument, which partitionDisk checks first. The index `i` moves past the
// optional count and scheme only when they are there, so both forms of the command reach the same
// loop over triples.
std::optional<Request> parse(ToolContext& ctx, const Machine& m, const Args& args) {
  Request r;
  size_t i = 0;
  r.device = args[i++];
  long count = -1;
  if (i < args.size() && allDigits(args[i])) count = std::stol(args[i++]);
  if (i < args.size() && !EraseSupport::schemeWord(args[i]).empty()) r.scheme = EraseSupport::schemeWord(args[i++]);
  // For "disk4 2 GPT JHFS+ A 50% ExFAT B R" `i` is 3 here, six words are left, and 6 / 3 agrees
  // with the count of 2. A count of -1 means none was given. At least one triple is required, so a
  // count of 0 is refused too.
  if ((args.size() - i) % 3 != 0 || args.size() == i || (count >= 0 && static_cast<size_t>(count) != (args.size() - i) / 3)) {
    usage(ctx, "Usage: diskutil partitionDisk MountPoint|DiskIdentifier|DeviceNode [numberOfPartitions] "
               "[APM[Format]|MBR[Format]|GPT[Format]] [part1Format part1Name part1Size ...]");
    return std::nullopt;
  }
  // Triples are checked in order and the first bad one ends the parse with its own message, before
  // a disk has been looked up.
  for (; i < args.size(); i += 3) {
    auto fs = EraseSupport::personality(ctx, m, args[i]);
    if (!fs) return std::nullopt;
    Text::SizeWord size = Text::parseSize(args[i + 2]);
    if (!size.ok) {
      ctx.out("Error: " + args[i + 2] + " is not a valid size\n");
      return std::nullopt;
    }
    // The placeholder becomes an empty name, which nameFits accepts outright for free and raw; for
    // other formats the usual name rules decide.
    std::string name = args[i + 1] == "%noformat%" ? "" : args[i + 1];
    if (!EraseSupport::nameFits(ctx, *fs, name)) return std::nullopt;
    r.parts.push_back({*fs, name, size});
  }
  return r;
}

}  // namespace

int partitionDisk(ToolContext& ctx, const Args& args) {
  if (args.empty()) return usage(ctx, "Usage: diskutil partitionDisk MountPoint|DiskIdentifier|DeviceNode ...");
  auto edit = ctx.edit();
  if (!edit) return 1;
  Machine& m = edit->machine();
  auto request = parse(ctx, m, args);
  if (!request) return 1;
  if (request->scheme == "APM") {
    ctx.out("Error: APM is not a partition map this machine can write (use GPT or MBR)\n");
    return 1;
  }
  Disk* disk = EraseSupport::physicalDisk(m, lookup(m, ctx.store(), request->device));
  if (!disk) {
    ctx.out("Unable to find disk for " + request->device + "\n");
    return 1;
  }
  if (!EraseSupport::notInUse(ctx, m, disk->id)) return 1;
  std::string why;
  auto plan = PartitionPlanner::plan(disk->size, request->scheme, request->parts, &why);
  if (!plan) {
    ctx.out("Error: " + why + "\n");
    return 1;
  }
  ctx.out("Started partitioning on " + disk->id + "\nUnmounting disk\nCreating the partition map\n"
          "Waiting for partitions to activate\n");
  // layout gets the checkpoint as a callback and so decides when it runs. The lambda captures by
  // reference, so it must not outlive this call.
  if (!DiskFormatter::layout(m, *disk, ctx.store(), request->scheme, *plan, &why,
                             [&] { return edit->checkpoint(*disk); })) {
    ctx.out("Error: " + why + "\n");
    return 1;
  }
  if (!edit->commit()) return 1;
  // Printed after the commit, so the lines describe a finished layout. Plan entry `i` is partition
  // i + 1: with an EFI entry at index 0, which is skipped, the first volume named is partition 2.
  for (size_t i = 0; i < plan->size(); ++i) {
    const PlannedPartition& p = (*plan)[i];
    if (p.fs.kind == "raw" || p.efi) continue;
    // "MS-DOS" lets the size choose FAT12, FAT16 or FAT32: name what was written.
    std::string fatVersion = p.fs.fatVersion;
    // The bounds test covers a plan with more entries than the disk has partitions; the requested
    // version is then kept.
    if (i < disk->partitions.size() && disk->partitions[i].volume) fatVersion = disk->partitions[i].volume->fatVersion;
    FsNames n = Personalities::names(p.fs.kind, fatVersion, p.fs.caseSensitive, p.fs.journaled);
    ctx.out("Formatting " + disk->partitionId(static_cast<int>(i + 1)) + " as " + n.userVisible + " with name " + p.name + "\n");
  }
  ctx.out("Mounting disk\nFinished partitioning on " + disk->id + "\n");
  return 0;
}

}  // namespace macsim::Verbs
