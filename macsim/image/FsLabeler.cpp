#include "image/FsLabeler.h"

#include "image/HostTools.h"
#include "image/ImageFile.h"
#include "image/ScratchFile.h"

namespace macsim::FsLabeler {

static std::pair<std::string, std::vector<std::string>> command(const std::string& kind, const std::string& label,
                                                                const std::string& file) {
  if (kind == "msdos") return {"fatlabel", {file, label}};
  if (kind == "exfat") return {"exfatlabel", {file, label}};
  return {"ntfslabel", {"--force", file, label}};
}

bool relabel(const std::string& kind, const std::string& label, const std::string& path, uint64_t offset,
             uint64_t length, const std::string& scratchFolder, std::string* why) {
  ScratchFile scratch(scratchFolder, length);
  if (!scratch.ok() || !ImageFile::copyWindow(path, offset, scratch.path(), 0, length)) {
    if (why) *why = "cannot read the volume";
    return false;
  }
  auto [program, args] = command(kind, label, scratch.path());
  auto result = HostTools::run(program, args);
  if (!result.ok()) {
    if (why) *why = HostTools::failure(program, result);
    return false;
  }
  if (!ImageFile::writeBackChanges(scratch.path(), path, offset, length)) {
    if (why) *why = "cannot write the new label";
    return false;
  }
  return true;
}

}  // namespace macsim::FsLabeler
