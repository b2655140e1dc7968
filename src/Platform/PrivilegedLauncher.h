// PrivilegedLauncher: runs a command as administrator.
// Directly when this process is root, else through pkexec (which asks the
// user through the desktop's authentication agent). Tests install a recorder
// that runs nothing.
//
// Threads: run() may be called from any thread. setShared() must not race
// with a caller that is still using the previous shared launcher.
#pragma once

#include <string>
#include <vector>

#include "Platform/ProcessRunner.h"

namespace vc {

class PrivilegedLauncher {
 public:
  // `runner` must outlive the launcher.
  explicit PrivilegedLauncher(ProcessRunner& runner = ProcessRunner::shared());
  virtual ~PrivilegedLauncher() = default;

  // The time limit ends a command run through pkexec only while pkexec
  // itself can still be signalled: the elevated program is beyond our reach.
  virtual ProcessResult run(const ProcessSpec& spec);

  // What run() hands to the runner: `spec` unchanged when already root, else
  // pkexec in front, with /usr/bin/env carrying the extra environment and the
  // working directory (pkexec drops both).
  static ProcessSpec elevated(const ProcessSpec& spec, bool alreadyRoot);

  static PrivilegedLauncher& shared();
  static void setShared(PrivilegedLauncher* launcher);  // nullptr restores the real one

 private:
  ProcessRunner& runner_;
};

// Test helper: not thread-safe.
class RecordingPrivilegedLauncher : public PrivilegedLauncher {
 public:
  ProcessResult run(const ProcessSpec& spec) override;  // records, answers `reply`
  std::vector<ProcessSpec> calls;
  ProcessResult reply{true, {}, 0, 0, false, {}, {}};
};

}  // namespace vc
