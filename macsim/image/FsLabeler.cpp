#include "image/FsLabeler.h"

#include <cstring>

#include "image/HostTools.h"
#include "image/ImageFile.h"
#include "image/NtfsVolumeName.h"
#include "image/ScratchFile.h"

namespace macsim::FsLabeler {
namespace {

struct Command {
  std::string program;
  std::vector<std::string> args;
  std::vector<std::string> env;
};

// A label must reach each tool as a label, never as an option.
Command command(const std::string& kind, const std::string& label, const std::string& file) {
  if (kind == "msdos") return {"fatlabel", {"--", file, label}, {}};
  // exfatlabel takes the device and label at fixed places and knows no "--":
  // with POSIXLY_CORRECT, getopt stops at the device instead of reading on.
  if (kind == "exfat") return {"exfatlabel", {file, label}, {"POSIXLY_CORRECT=1"}};
  return {"ntfslabel", {"--force", file, label}, {}};
}

}  // namespace

bool relabel(const std::string& kind, const std::string& label, const std::string& path, uint64_t offset,
             uint64_t length, const std::string& scratchFolder, std::string* why) {
  if (!ImageFile::claimWindow(path, offset, length, why)) return false;
  ScratchFile scratch(scratchFolder, length);
  if (!scratch.ok()) {
    if (why) *why = "cannot make a scratch copy of the volume: " + std::string(std::strerror(scratch.error()));
    return false;
  }
  std::string failed;
  if (!ImageFile::copyToScratch(path, offset, scratch.path(), length, &failed)) {
    if (why) *why = "cannot copy the volume to a scratch file: " + failed;
    return false;
  }
  // ntfslabel reads every "-…" argument as an option, wherever it stands: the
  // label is written with a stand-in first character, then that one is set.
  bool dashed = kind == "ntfs" && label.size() > 1 && label.front() == '-';
  Command c = command(kind, dashed ? "X" + label.substr(1) : label, scratch.path());
  auto result = HostTools::run(c.program, c.args, std::nullopt, c.env);
  if (!result.ok()) {
    if (why) *why = HostTools::failure(c.program, result);
    return false;
  }
  if (dashed && !NtfsVolumeName::replaceFirstUnit(scratch.path(), 'X', '-', why)) return false;
  if (!ImageFile::writeBackChanges(scratch.path(), path, offset, length, &failed)) {
    if (why) *why = "cannot write the new label: " + failed;
    return false;
  }
  return true;
}

}  // namespace macsim::FsLabeler
