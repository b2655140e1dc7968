// ConflicAppInfo: one process that holds a volume open, as the NTFS write
// service's conflict check reports it and the extension conflict dialog
// lists it. AppPath is the program the process runs, read from the kernel
// (/proc/<pid>/exe), never parsed from a process listing: ending a process
// is allowed only while that pid still runs exactly this program.
#pragma once

#include <string>

struct ConflicAppInfo {
  std::string AppPid = "-1";  // the process id
  std::string AppName;        // last path component of AppPath
  std::string AppPath;        // the program's absolute path
};
