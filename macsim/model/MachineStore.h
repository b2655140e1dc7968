// MachineStore: the machine folder on disk.
//
// machine.json is replaced atomically (temporary file, then rename), so a
// reader never sees half a file and needs no lock. Every save that changes
// it raises the machine's change counter (vc::DiskEvents) around the
// replace. Every read-modify-write
// holds the exclusive lock on ".machine.lock" from the load to the save, so
// tool calls running at once never lose each other's changes.
#pragma once

#include <optional>
#include <string>

#include "model/FileLock.h"
#include "model/Machine.h"

namespace macsim {

class MachineStore {
 public:
  explicit MachineStore(std::string root);

  const std::string& root() const { return root_; }
  std::string machineFile() const { return root_ + "/machine.json"; }
  std::string callsFile() const { return root_ + "/calls.jsonl"; }
  std::string volumesFolder() const { return root_ + "/Volumes"; }
  std::string scratchFolder() const { return root_ + "/.scratch"; }
  // A stored path made absolute: "Volumes/X" -> "<root>/Volumes/X"; "/" stays "/".
  std::string absolute(const std::string& stored) const;
  // The inverse for paths inside the machine folder; others stay absolute.
  std::string relative(const std::string& absolutePath) const;

  bool exists() const;
  std::optional<Machine> load(std::string* why = nullptr) const;
  bool save(const Machine& machine, std::string* why = nullptr) const;
  FileLock lock(FileLock::Mode mode = FileLock::Mode::Exclusive) const;
  // The exclusive lock, waited for at most `limit`.
  FileLock lockWithin(std::chrono::milliseconds limit) const;

  // $MACSIM_ROOT, else the per-user default folder.
  static std::string defaultRoot();

 private:
  std::string root_;
};

}  // namespace macsim
