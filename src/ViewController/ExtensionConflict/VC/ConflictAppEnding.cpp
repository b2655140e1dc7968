/*
 * Turns list records back into process identities, hands the well-formed ones to vc::ProcessEnder
 * and logs a one-line summary. Malformed records bypass it and join the failed ones in the
 * outcome. record() writes the process id as the text that end() parses.
 */
#include "ViewController/ExtensionConflict/VC/ConflictAppEnding.h"

#include <charconv>

#include "Platform/SystemLog.h"

namespace ConflictAppEnding {

ConflicAppInfo record(const vc::ProcessIdentity& process) {
  return {std::to_string(process.pid), process.name, process.executable};
}

vc::ProcessEnder::Outcome end(const std::vector<ConflicAppInfo>& list) {
  std::vector<vc::ProcessIdentity> targets;
  vc::ProcessEnder::Outcome refused;
  for (const ConflicAppInfo& r : list) {
    pid_t pid = 0;
    const auto [end, ec] = std::from_chars(r.AppPid.data(), r.AppPid.data() + r.AppPid.size(), pid);
    vc::ProcessIdentity identity{pid, r.AppPath, r.AppName};
    // The whole text must be a number: "123abc" parses as 123 but stops before the end, so it is
    // refused. Zero and negative ids are refused too, as POSIX kill() can take them for more than
    // one process.
    if (ec != std::errc() || end != r.AppPid.data() + r.AppPid.size() || pid <= 0 || r.AppPath.empty() ||
        r.AppPath[0] != '/') {
      refused.failed.push_back(identity);
    } else {
      targets.push_back(identity);
    }
  }
  vc::ProcessEnder::Outcome outcome = vc::ProcessEnder::end(targets);
  outcome.failed.insert(outcome.failed.end(), refused.failed.begin(), refused.failed.end());
  vc::SystemLog::write("Conflicting programs: " + summary(outcome));
  return outcome;
}

std::string summary(const vc::ProcessEnder::Outcome& outcome) {
  auto names = [](const std::vector<vc::ProcessIdentity>& list) {
    std::string text;
    for (const auto& p : list) {
      if (!text.empty()) text += ", ";
      text += p.name + " (" + p.executable + ")";
    }
    return text;
  };
  std::string text = "ended: " + (outcome.ended.empty() ? std::string("none") : names(outcome.ended));
  // The otherProgram and failed lists are told together as "not ended".
  std::vector<vc::ProcessIdentity> kept = outcome.otherProgram;
  kept.insert(kept.end(), outcome.failed.begin(), outcome.failed.end());
  if (!kept.empty()) text += "; not ended: " + names(kept);
  if (!outcome.gone.empty()) text += "; already gone: " + names(outcome.gone);
  return text;
}

}  // namespace ConflictAppEnding
