// PrivilegedLauncher: runs a command that would need administrator rights on
// a Mac.
//
// Work whose every object lies in the simulated machine folder gains nothing
// from root, so it runs with this user's own rights, as given, with no
// prompt. Root is asked for (pkexec, or directly when this process is root)
// only where the host demands it: a machine that holds a host block device
// the user attached. What root runs then is fixed: the program by its
// absolute path (so the prompt names it), a clean environment holding only
// kRootPath, and for a macsim tool the machine folder as a checked argument
// ("macsim --machine DIR [--cwd DIR] TOOL args…"), never the environment.
// A program runs as root only when nobody but root can change it or a
// folder above it (an application a user placed or swapped is refused); a
// sticky folder such as /tmp counts as root's for the root-owned entries in
// it. A refused run is not started, and its startError and refusal (the
// same words, kept apart as meant for the user) say which path a
// user could change and how.
// Tests install a recorder that runs nothing.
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
  static constexpr const char* kRootPath = "/usr/sbin:/usr/bin:/sbin:/bin";
  static constexpr const char* kPkexec = "/usr/bin/pkexec";

  // `runner` must outlive the launcher.
  explicit PrivilegedLauncher(ProcessRunner& runner = ProcessRunner::shared());
  virtual ~PrivilegedLauncher() = default;

  // The time limit ends a command run through pkexec only while pkexec
  // itself can still be signalled: the elevated program is beyond our reach.
  virtual ProcessResult run(const ProcessSpec& spec);

  // What run() hands to the runner when root is needed. `macsimProgram` is
  // the file the tool links point at: a program that resolves to it runs as
  // "macsim --machine <machineFolder> …". A program named bare is looked up
  // in kRootPath only. Standard input, time limit and output handling stay.
  static ProcessSpec elevated(const ProcessSpec& spec, bool alreadyRoot, const std::string& machineFolder,
                              const std::string& macsimProgram);

  // Nobody but root can change `program` or a folder above it.
  static bool onlyRootCanChange(const std::string& program);
  // Why someone else could: the first path on the way up from `program`
  // that a user other than root could change, and how; empty when none.
  static std::string whyAUserCanChange(const std::string& program);

  static PrivilegedLauncher& shared();
  static void setShared(PrivilegedLauncher* launcher);  // nullptr restores the real one

 protected:
  // Root is needed: this process is root, or the machine holds a host block device.
  virtual bool needsRoot() const;

 private:
  ProcessRunner& runner_;
};

// Test helper: not thread-safe.
class RecordingPrivilegedLauncher : public PrivilegedLauncher {
 public:
  ProcessResult run(const ProcessSpec& spec) override;  // records, answers `reply`
  std::vector<ProcessSpec> calls;
  ProcessResult reply = [] {
    ProcessResult r;
    r.started = true;
    r.exitStatus = 0;
    return r;
  }();
};

}  // namespace vc
