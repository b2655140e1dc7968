// MacsimMachine: a simulated Mac for one test, in a temporary folder.
//
// Construction makes the machine (empty, or the demo machine copied from a
// prebuilt template so tests stay fast) and points the environment at it:
// MACSIM_ROOT, VOLCRAFT_TOOLS_DIR (the macsim tool links), VOLCRAFT_HOME and
// the XDG folders, so Paths, SystemTools and DeviceNodes all resolve into
// the machine. The destructor restores the environment and removes the folder.
//
// The environment is process-wide: one MacsimMachine at a time per process,
// made and used on the test's main thread.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/DeviceNodes.h"
#include "Platform/ProcessRunner.h"
#include "support/TempDir.h"

namespace vctest {

class MacsimMachine {
 public:
  enum class Kind { Empty, Demo };
  explicit MacsimMachine(Kind kind = Kind::Demo);
  ~MacsimMachine();
  MacsimMachine(const MacsimMachine&) = delete;
  MacsimMachine& operator=(const MacsimMachine&) = delete;

  const std::string& root() const { return root_; }
  // "<root>/<relative>"
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }
  // The folder that holds the tool links (diskutil, asr, …).
  static std::string toolsFolder();

  // Runs one simulated tool with argv (never through a shell).
  vc::ProcessResult run(const std::string& tool, const std::vector<std::string>& args,
                        std::optional<std::string> stdinData = std::nullopt) const;
  // Runs "macsim <args>" (init, attach, detach, show, refresh).
  vc::ProcessResult macsim(const std::vector<std::string>& args) const;
  // Runs a tool that has no link of its own (open) as "macsim TOOL args…".
  vc::ProcessResult runUnlinked(const std::string& tool, const std::vector<std::string>& args) const;

  // A sparse image file of `bytes` under the machine's images/ folder.
  std::string makeImage(const std::string& name, uint64_t bytes) const;
  // Attaches an image; returns its identifier ("disk4"), empty on failure.
  std::string attach(const std::string& image, bool external = true, const std::string& name = {}) const;

  // The identifier ("disk5") of the disk whose media name is `mediaName`
  // ("USB Flash Drive"), empty when none is; the demo's disks are found by
  // name, since an attach or a new demo disk moves every number after it.
  std::string diskNamed(const std::string& mediaName) const;

  nlohmann::json machine() const;
  void writeMachine(const nlohmann::json& machine) const;
  // The entries of calls.jsonl, oldest first.
  std::vector<nlohmann::json> calls() const;
  void clearCalls() const;
  // The next `times` calls (every call when < 0) of `tool` whose arguments
  // start with `args` ("*" matches any word) print `out`/`err` and exit
  // with `exitStatus`, changing nothing.
  void injectFault(const std::string& tool, const std::vector<std::string>& args, int exitStatus,
                   const std::string& out = {}, const std::string& err = {}, int times = -1) const;
  // What DeviceNodes resolves a device path of this machine to.
  std::optional<vc::DeviceWindow> window(const std::string& devicePath) const;
  // blkid's low-level probe of the bytes of a volume ("disk2s2"): "TYPE",
  // "LABEL", … with blkid's escapes undone; empty when it finds nothing.
  std::map<std::string, std::string> probe(const std::string& identifier) const;
  // Sets bit 0 of the state byte of the FAT32 volume at `devicePath`, as a
  // mount leaves it until the volume is cleanly unmounted; false when it
  // cannot be read or written.
  bool markFat32Dirty(const std::string& devicePath) const;
  // Marks every cluster of the chain of `name` (in the top folder of the
  // FAT32 volume at `devicePath`, as mshowfat shows it) free in both FATs
  // and leaves the volume marked clean, as a driver's fault may; false when
  // the chain cannot be found or written.
  bool freeFat32Chain(const std::string& devicePath, const std::string& name) const;
  // Writes a hiberfil.sys of 64 KiB that begins with `signature` into the
  // root folder of the NTFS volume at `devicePath` (through ntfscp on a copy
  // of its bytes), as Windows leaves a volume it hibernated; false on any
  // failure.
  bool putNtfsHiberfile(const std::string& devicePath, const std::string& signature) const;

 private:
  void setEnv(const char* name, const std::string& value);
  void copyDemoTemplate();

  TempDir dir_;
  std::string root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
};

}  // namespace vctest
