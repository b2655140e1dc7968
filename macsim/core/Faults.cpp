/*
 * Matches a call against the faults saved in the machine's record and plays the first match back
 * as the tool's answer.
 */
#include "core/Faults.h"

#include "model/Text.h"

namespace macsim::Faults {

bool matches(const Fault& fault, const std::string& tool, const std::vector<std::string>& args) {
  // A fault's arguments are a prefix: the call may have more, but not fewer. "*" stands for any
  // one argument.
  if (!Text::iequals(fault.tool, tool) || fault.args.size() > args.size()) return false;
  for (size_t i = 0; i < fault.args.size(); ++i) {
    if (fault.args[i] != "*" && !Text::iequals(fault.args[i], args[i])) return false;
  }
  // Zero is used up; a negative count never runs out, since answer() lowers only positive ones.
  return fault.remaining != 0;
}

std::optional<int> answer(ToolContext& ctx) {
  const auto& machine = ctx.saved();
  if (!machine || machine->faults.empty()) return std::nullopt;
  bool any = false;
  for (const Fault& f : machine->faults) any = any || matches(f, ctx.tool(), ctx.args());
  if (!any) return std::nullopt;
  auto editing = ctx.edit();  // use the fault up under the lock
  if (!editing) return std::nullopt;
  for (Fault& f : editing->machine().faults) {
    // Matched again, because another call may have used the fault up since the look above.
    if (!matches(f, ctx.tool(), ctx.args())) continue;
    if (f.remaining > 0) --f.remaining;
    Fault chosen = f;
    editing->commit();
    ctx.out(chosen.out);
    ctx.err(chosen.err);
    return chosen.exitStatus;
  }
  return std::nullopt;
}

}  // namespace macsim::Faults
