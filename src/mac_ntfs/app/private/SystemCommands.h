// The system tools the NTFS server runs (diskutil, mount, umount), always
// with argv and a time limit: names of volumes and disks are outside input
// and never pass through a shell.
#pragma once

#include <string>
#include <vector>

namespace Internal {

struct CommandResult {
  int status = -1;     // exit status; -1 when it could not run or was ended
  std::string output;  // standard output and standard error together
};

CommandResult runTool(const std::string& tool, const std::vector<std::string>& args);
// "mount" listing of the machine, read completely.
std::string mountListing();
bool contains_ignore_case(const std::string& text, const std::string& part);

}  // namespace Internal
