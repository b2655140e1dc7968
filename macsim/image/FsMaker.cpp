#include "image/FsMaker.h"

#include "image/HostTools.h"
#include "image/ImageFile.h"
#include "image/ScratchFile.h"

namespace macsim::FsMaker {
namespace {

std::pair<std::string, std::vector<std::string>> command(const FsSpec& spec, const std::string& file) {
  if (spec.kind == "msdos") {
    std::vector<std::string> args = {"-S", std::to_string(spec.sectorSize), "-h", std::to_string(spec.hiddenSectors)};
    if (spec.fatVersion == "FAT32") args.insert(args.end(), {"-F", "32"});
    if (spec.fatVersion == "FAT16") args.insert(args.end(), {"-F", "16"});
    if (spec.fatVersion == "FAT12") args.insert(args.end(), {"-F", "12"});
    if (!spec.label.empty()) args.insert(args.end(), {"-n", spec.label});
    args.push_back(file);
    return {"mkfs.fat", args};
  }
  if (spec.kind == "exfat") {
    std::vector<std::string> args;
    if (!spec.label.empty()) args = {"-L", spec.label};
    args.push_back(file);
    return {"mkfs.exfat", args};
  }
  std::vector<std::string> args = {"-F", "-Q", "-s", std::to_string(spec.sectorSize), "-p",
                                   std::to_string(spec.hiddenSectors), "-H", "255", "-S", "63"};
  if (!spec.label.empty()) args.insert(args.end(), {"-L", spec.label});
  args.push_back(file);
  return {"mkntfs", args};
}

}  // namespace

bool make(const FsSpec& spec, const std::string& path, uint64_t offset, uint64_t length,
          const std::string& scratchFolder, std::string* why) {
  if (spec.kind.empty()) {
    if (!ImageFile::zeroWindow(path, offset, length)) {
      if (why) *why = "cannot clear the partition";
      return false;
    }
    return true;
  }
  ScratchFile scratch(scratchFolder, length);
  if (!scratch.ok()) {
    if (why) *why = "cannot make a scratch file in " + scratchFolder;
    return false;
  }
  auto [program, args] = command(spec, scratch.path());
  auto result = HostTools::run(program, args);
  if (!result.ok()) {
    if (why) *why = HostTools::failure(program, result);
    return false;
  }
  if (!ImageFile::copyWindow(scratch.path(), 0, path, offset, length)) {
    if (why) *why = "cannot write the new file system";
    return false;
  }
  return true;
}

}  // namespace macsim::FsMaker
