// MachineIdentity: this Mac's board identifier ("board-id") and device
// identifier ("bridge-model", upper case) from the platform expert of the
// hardware registry, read with `ioreg -a` (on this machine the simulated
// Mac's). Either is absent when it cannot be read.
//
// Threads: any thread; each call runs ioreg anew.
#pragma once

#include <optional>
#include <string>

namespace vc {
class ProcessRunner;
}

struct MachineIdentity {
  std::optional<std::string> boardId;
  std::optional<std::string> deviceId;

  static MachineIdentity current(vc::ProcessRunner& runner);
  static MachineIdentity current();  // with vc::ProcessRunner::shared()
};
