// ScriptedTools: a tools folder of small shell scripts standing in for the
// system tools, so the runner can be tested on exact outputs and statuses.
#pragma once

#include <sys/stat.h>

#include <string>

#include "FuncLayer/ScopedEnv.h"
#include "support/TempDir.h"

namespace vctest {

class ScriptedTools {
 public:
  ScriptedTools() : env_("VOLCRAFT_TOOLS_DIR", dir_.path()) {}

  // Writes an executable script `name` with the body given (after "#!/bin/sh").
  void add(const std::string& name, const std::string& body) {
    const std::string path = dir_ / name;
    writeFile(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
  }
  std::string folder() const { return dir_.path(); }
  std::string file(const std::string& name) const { return dir_ / name; }

 private:
  TempDir dir_;
  ScopedEnv env_;
};

}  // namespace vctest
