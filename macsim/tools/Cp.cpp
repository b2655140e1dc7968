// cp -af SOURCE TARGET: the copy tool as the system clone uses it, recorded
// in calls.jsonl. Only inside the machine: the source anywhere in the machine
// folder, the target on a mounted volume the running system does not own.
// The copy keeps modes, times and extended attributes (the host's cp -a).
#include "image/HostTools.h"
#include "tools/FilePlaces.h"
#include "tools/Tools.h"

namespace macsim {

int runCp(ToolContext& ctx) {
  std::vector<std::string> operands;
  bool options = true;
  for (const std::string& a : ctx.args()) {
    if (options && a == "--") {
      options = false;
    } else if (options && a.size() > 1 && a.front() == '-') {
      if (a.find_first_not_of("-afRp") != std::string::npos || a.rfind("--", 0) == 0) {
        ctx.err("cp: only the options -a, -f, -R and -p are available on this machine\n");
        return 1;
      }
    } else {
      operands.push_back(a);
    }
  }
  if (operands.size() != 2) {
    ctx.err("usage: cp [-af] source_file target_file\n");
    return 1;
  }
  auto m = ctx.machine();
  if (!m) return 1;
  std::string why;
  if (!FilePlaces::readable(ctx.store(), operands[0], &why) || !FilePlaces::writable(*m, ctx.store(), operands[1], &why)) {
    ctx.err("cp: " + why + "\n");
    return 1;
  }
  const auto copied = HostTools::run("/bin/cp", {"-a", "-f", "--", operands[0], operands[1]});
  if (!copied.ok()) {
    ctx.err(HostTools::failure("cp", copied) + "\n");
    return 1;
  }
  return 0;
}

}  // namespace macsim
