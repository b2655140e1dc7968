/*
 * Adds the program's name to a refusal and passes it to vc::CallerRefusal, naming the asking user
 * only when the process is raised.
 */
#include "core/CallerRefusal.h"

#include <optional>

#include "Platform/CallerRefusal.h"
#include "core/RootSide.h"

namespace macsim::CallerRefusal {

void exitWith(const std::string& why, int status) {
  const std::optional<uid_t> caller = RootSide::raised() ? std::optional<uid_t>(RootSide::askingUser()) : std::nullopt;
  vc::CallerRefusal::exitWith("macsim: " + why + "\n", status, caller);
}

}  // namespace macsim::CallerRefusal
