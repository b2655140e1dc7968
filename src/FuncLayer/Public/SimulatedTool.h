// SimulatedTool: the path of a system tool, only when it lies in the tools
// folder of vc::SystemTools. Tools that change the machine's state (shutdown,
// reboot, pmset) are started only through here, so they can never be the
// host's own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace SimulatedTool {

std::optional<std::string> path(std::string_view tool);

}  // namespace SimulatedTool
