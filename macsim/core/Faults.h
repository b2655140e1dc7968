// Faults: answers a call from the machine's injected faults instead of the
// tool, so tests can drive the error paths of the callers.
#pragma once

#include <optional>

#include "core/ToolContext.h"

namespace macsim::Faults {

// The exit status of the fault that matched (its output already written),
// or nullopt when none matches. A fault with a count left is used up.
std::optional<int> answer(ToolContext& ctx);
bool matches(const Fault& fault, const std::string& tool, const std::vector<std::string>& args);

}  // namespace macsim::Faults
