// Commands: "macsim init|attach|detach|show|refresh|smart", the administration of
// a machine folder (not tool calls: nothing of them goes to calls.jsonl).
#pragma once

#include <string>
#include <vector>

namespace macsim::Commands {

int run(const std::vector<std::string>& args);

}  // namespace macsim::Commands
