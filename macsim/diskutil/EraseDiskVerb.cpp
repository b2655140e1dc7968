// eraseDisk: a new partition map holding one volume (after the EFI system
// partition on GPT), or "free" for a map without volumes.
#include "diskutil/EraseSupport.h"
#include "diskutil/Verbs.h"
#include "image/DiskFormatter.h"
#include "model/PartitionPlanner.h"

namespace macsim::Verbs {

// Each check that can refuse returns 1 before DiskFormatter::layout runs, so the format, scheme,
// target, name and plan are all settled by the time the new map is laid out.
int eraseDisk(ToolContext& ctx, const Args& args) {
  if (args.size() != 3 && args.size() != 4) {
    return usage(ctx, "Usage: diskutil eraseDisk format name [APM[Format]|MBR[Format]|GPT[Format]] "
                      "MountPoint|DiskIdentifier|DeviceNode");
  }
  auto edit = ctx.edit();
  if (!edit) return 1;
  Machine& m = edit->machine();
  auto fs = EraseSupport::personality(ctx, m, args[0]);
  if (!fs) return 1;
  // With three arguments the scheme is GPT and args[2] is the device; with four, args[2] is the
  // scheme word and the device moves to args[3], which is why the target is read from args.back().
  // schemeWord knows APM, so it has to be refused by name here as well as the empty result.
  std::string scheme = args.size() == 4 ? EraseSupport::schemeWord(args[2]) : "GPT";
  if (scheme.empty() || scheme == "APM") {
    ctx.out("Error: " + args[2] + " is not a partition map this machine can write (use GPT or MBR)\n");
    return 1;
  }
  Target t = lookup(m, ctx.store(), args.back());
  Disk* disk = EraseSupport::physicalDisk(m, t);
  if (!disk) {
    ctx.out("Unable to find disk for " + args.back() + "\n");
    return 1;
  }
  if (!EraseSupport::nameFits(ctx, *fs, args[1]) || !EraseSupport::notInUse(ctx, m, disk->id)) return 1;
  std::vector<PlanRequest> requests = {{*fs, args[1], Text::parseSize("R")}};
  std::string why;
  auto plan = PartitionPlanner::plan(disk->size, scheme, requests, &why);
  if (!plan) {
    ctx.out("Error: " + why + "\n");
    return 1;
  }
  ctx.out("Started erase on " + disk->id + "\nUnmounting disk\nCreating the partition map\n"
          "Waiting for partitions to activate\n");
  if (!DiskFormatter::layout(m, *disk, ctx.store(), scheme, *plan, &why, [&] { return edit->checkpoint(*disk); })) {
    ctx.out("Error: " + why + "\n");
    return 1;
  }
  if (!edit->commit()) return 1;
  // plan->size() is also the 1-based number of the last planned partition: an EFI entry followed
  // by the volume gives 2. A "free" map has no volume to name, so the line is left out.
  if (fs->kind != "free") ctx.out("Formatting " + disk->partitionId(static_cast<int>(plan->size())) + " with name " + args[1] + "\n");
  ctx.out("Mounting disk\nFinished erase on " + disk->id + "\n");
  return 0;
}

}  // namespace macsim::Verbs
