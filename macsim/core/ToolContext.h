// ToolContext: one call of a simulated tool: its arguments, its output, and
// access to the machine it acts on.
//
// Reading: machine() loads machine.json and, when a disk's bytes changed
// since its last probe, probes that disk again under the exclusive lock.
// Changing: edit() holds the exclusive lock until the Edit is committed or
// dropped, so concurrent calls never lose each other's changes; a call that
// cannot take the lock fails.
//
// A disk whose backing file or device is gone cannot be probed: the call
// fails with a message naming it instead of showing an empty disk.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/FileLock.h"
#include "model/Machine.h"
#include "model/MachineStore.h"

namespace macsim {

class ToolContext;

class Edit {
 public:
  Machine& machine() { return machine_; }
  // Saves the machine; false (with a message on standard output) when it cannot.
  bool commit();
  // Saves the machine as it stands before `disk`'s bytes are written, with
  // the disk marked for a new probe, keeping the lock: a call killed while
  // writing leaves records that the next call brings in line with the bytes.
  bool checkpoint(Disk& disk);

 private:
  friend class ToolContext;
  Edit(ToolContext& ctx, FileLock lock, Machine machine);
  ToolContext& ctx_;
  FileLock lock_;
  Machine machine_;
};

class ToolContext {
 public:
  ToolContext(std::string tool, std::vector<std::string> args, MachineStore store);

  const std::string& tool() const { return tool_; }
  const std::vector<std::string>& args() const { return args_; }
  const MachineStore& store() const { return store_; }

  void out(const std::string& text);   // written at once, unbuffered
  void err(const std::string& text);
  std::string readStdin(size_t limit);

  // The machine as it is now; nullopt (after a message) when there is none.
  std::optional<Machine> machine();
  // machine.json as last saved, read once per call and kept: no probe, no message.
  const std::optional<Machine>& saved();
  // The machine under the exclusive lock; nullopt (after a message) when there is none.
  std::optional<Edit> edit();

 private:
  bool refreshStale(Machine& machine, std::string* why);
  std::string tool_;
  std::vector<std::string> args_;
  MachineStore store_;
  bool savedRead_ = false;
  std::optional<Machine> saved_;
};

}  // namespace macsim
