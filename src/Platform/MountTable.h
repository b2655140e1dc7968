// MountTable: the mounts a process sees, as the kernel lists them in
// /proc/<pid>/mountinfo ("ID PARENT MAJOR:MINOR ROOT POINT OPTIONS
// [FIELDS…] - TYPE SOURCE SUPER"), mount points with their octal escapes
// ("\040") undone.
//
// Threads: any; it reads one file.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vc::MountTable {

struct Mount {
  uint64_t id = 0;
  dev_t device = 0;  // of the file system mounted
  std::string point;
  std::string type;
  std::string options;  // the file system's own ("rw,user_id=1000,group_id=1000")
};

// The mounts of `table` ("/proc/self/mountinfo", "/proc/1/mountinfo");
// nothing when it cannot be read or a line is not the kernel's form.
std::optional<std::vector<Mount>> read(const std::string& table);

}  // namespace vc::MountTable
