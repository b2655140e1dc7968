/*
 * Turns a file system description into a mkfs command line, runs that tool on a scratch file and
 * copies the outcome into a window of the target. prepare leaves the target alone; place writes to
 * it, and make runs one after the other. The two halves talk through Prepared: a missing scratch
 * file there means the window is to be zeroed instead of filled.
 */
#include "image/FsMaker.h"

#include "image/FsProbe.h"
#include "image/HostTools.h"
#include "image/ImageFile.h"

namespace macsim::FsMaker {
namespace {

// Labels are option values; "--" ends the options before the file where the tool knows it.
std::pair<std::string, std::vector<std::string>> command(const FsSpec& spec, const std::string& file) {
  // With 512-byte sectors, 2048 hidden sectors, FAT32 and the label DATA this gives "-S 512 -h
  // 2048 -F 32 -n DATA -- file"; an empty version adds no -F.
  if (spec.kind == "msdos") {
    std::vector<std::string> args = {"-S", std::to_string(spec.sectorSize), "-h", std::to_string(spec.hiddenSectors)};
    if (spec.fatVersion == "FAT32") args.insert(args.end(), {"-F", "32"});
    if (spec.fatVersion == "FAT16") args.insert(args.end(), {"-F", "16"});
    if (spec.fatVersion == "FAT12") args.insert(args.end(), {"-F", "12"});
    if (!spec.label.empty()) args.insert(args.end(), {"-n", spec.label});
    args.insert(args.end(), {"--", file});
    return {"mkfs.fat", args};
  }
  // A kind that is neither msdos nor exfat falls through to mkntfs, so a new kind needs its own
  // branch before that.
  if (spec.kind == "exfat") {
    std::vector<std::string> args;
    if (!spec.label.empty()) args = {"-L", spec.label};
    args.insert(args.end(), {"--", file});
    return {"mkfs.exfat", args};
  }
  // mkntfs knows no "--"; the file is an absolute path.
  std::vector<std::string> args = {"-F", "-Q", "-s", std::to_string(spec.sectorSize), "-p",
                                   std::to_string(spec.hiddenSectors), "-H", "255", "-S", "63"};
  if (!spec.label.empty()) args.insert(args.end(), {"-L", spec.label});
  args.push_back(file);
  return {"mkntfs", args};
}

}  // namespace

std::optional<Prepared> prepare(const FsSpec& spec, uint64_t length, const std::string& scratchFolder,
                                std::string* why) {
  Prepared prepared;
  prepared.length = length;
  // No scratch file is made here, and place takes its absence as the order to zero the window.
  if (spec.kind.empty()) return prepared;
  prepared.scratch = std::make_unique<ScratchFile>(scratchFolder, length);
  if (!prepared.scratch->ok()) {
    if (why) *why = "cannot make a scratch file in " + scratchFolder;
    return std::nullopt;
  }
  auto [program, args] = command(spec, prepared.scratch->path());
  auto result = HostTools::run(program, args);
  if (!result.ok()) {
    if (why) *why = HostTools::failure(program, result);
    return std::nullopt;
  }
  // Left to choose, the tool picks the FAT by size; the partition type must name that one.
  if (spec.kind == "msdos") prepared.fatVersion = FsProbe::probe(prepared.scratch->path(), 0, length).fatVersion;
  return prepared;
}

bool place(const Prepared& prepared, const std::string& path, uint64_t offset, std::string* why) {
  std::string failed;
  bool ok = prepared.scratch ? ImageFile::copyWindow(prepared.scratch->path(), 0, path, offset, prepared.length, &failed)
                             : ImageFile::zeroWindow(path, offset, prepared.length, &failed);
  if (!ok && why) *why = (prepared.scratch ? "cannot write the new file system: " : "cannot clear the partition: ") + failed;
  return ok;
}

bool make(const FsSpec& spec, const std::string& path, uint64_t offset, uint64_t length,
          const std::string& scratchFolder, std::string* why) {
  // place reads the scratch file that prepared owns, so prepared must outlive that call. When
  // prepare fails, the && keeps place from running, and why keeps prepare's reason.
  auto prepared = prepare(spec, length, scratchFolder, why);
  return prepared && place(*prepared, path, offset, why);
}

}  // namespace macsim::FsMaker
