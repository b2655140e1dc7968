// PrivilegedLauncher: runs a command as administrator, asking once.
// Directly when this process is root, else through pkexec. Tests install a
// recorder that runs nothing.
#pragma once

#include <string>
#include <vector>

#include "Platform/ProcessRunner.h"

namespace vc {

class PrivilegedLauncher {
 public:
  virtual ~PrivilegedLauncher() = default;
  virtual ProcessResult run(const ProcessSpec& spec);
  static PrivilegedLauncher& shared();
  static void setShared(PrivilegedLauncher* launcher);  // nullptr restores the real one
};

class RecordingPrivilegedLauncher : public PrivilegedLauncher {
 public:
  ProcessResult run(const ProcessSpec& spec) override;  // records, answers `reply`
  std::vector<ProcessSpec> calls;
  ProcessResult reply{true, {}, 0, 0, false, {}, {}};
};

}  // namespace vc
