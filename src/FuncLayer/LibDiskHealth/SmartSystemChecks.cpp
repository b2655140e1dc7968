/*
 * Answers from system tools whether kernel extensions may run here and which chip the machine has.
 * checkSIPStatus leads: it asks for the processor and, on Apple ones only, reads the boot policy
 * with bputil, narrowed to a volume group and user when they can be found. The policy, processor
 * and T2 answers each sit behind their own once_flag, so a tool that gave nothing useful leaves a
 * lasting "no" for that instance.
 */
#include "FuncLayer/LibDiskHealth/SmartSystemChecks.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

#include "FuncLayer/Public/TwkShellRun.h"
#include "Platform/Paths.h"
#include "Platform/ProcessRunner.h"
#include "Platform/SystemTools.h"

namespace {

constexpr std::chrono::milliseconds kToolLimit{60'000};

// Returns only what the tool printed; callers see no exit status and treat missing text as a "no".
std::string toolOutput(const std::string& tool, const std::vector<std::string>& args) {
  vc::ProcessSpec spec;
  spec.program = vc::SystemTools::path(tool);
  spec.args = args;
  spec.extraEnv = vc::SystemTools::shellEnvironment();
  spec.timeout = kToolLimit;
  return vc::ProcessRunner::shared().run(spec).out;
}

std::string lower(std::string text) {
  // Taking the character as unsigned char matters: tolower is undefined for negative values other
  // than EOF.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Walks nested arrays, and in a dictionary looks only at its "_items". A model name such as "Apple
// T2 Chip" matches because both words are sought in lower case.
bool holdsT2(const vc::PlistValue& node) {
  if (node.isArray()) {
    return std::any_of(node.array().begin(), node.array().end(), [](const vc::PlistValue& v) { return holdsT2(v); });
  }
  if (!node.isDict()) return false;
  for (const vc::PlistValue& item : node.array("_items")) {
    const std::string model = lower(item.string("ibridge_model_name").value_or(""));
    if (model.find("t2") != std::string::npos && model.find("apple") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

SmartSystemChecks& SmartSystemChecks::shared() {
  static SmartSystemChecks instance;
  return instance;
}

bool SmartSystemChecks::checkSIPStatus(const std::string& systemVolume) {
  return !has_m1_chip() || Check_m1_kext_enabled(systemVolume);
}

bool SmartSystemChecks::kextsAllowedIn(const std::string& policy) {
  std::istringstream lines(policy);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find("smb2") == std::string::npos) continue;
    const size_t colon = line.rfind(':');
    if (colon == std::string::npos) continue;
    std::string last = line.substr(colon + 1);
    // atoi skips the blank after the colon, so "smb2: 1" gives 1. The first line with a colon
    // decides, even if later ones differ.
    return std::atoi(last.c_str()) == 1;
  }
  return false;
}

bool SmartSystemChecks::Check_m1_kext_enabled(const std::string& systemVolume) {
  // The volume passed by the first caller decides the answer; later arguments are ignored.
  std::call_once(kextOnce_, [&] {
    std::vector<std::string> args = {"-d"};
    if (auto group = GetOSGroupUUID(systemVolume)) {
      args.insert(args.end(), {"-v", *group});
      // The user is added only along with a group; without a group bputil runs with "-d" alone.
      if (auto user = GetCurrentUserName()) args.insert(args.end(), {"-u", *user});
    }
    kextsAllowed_ = kextsAllowedIn(toolOutput("bputil", args));
  });
  return kextsAllowed_;
}

std::optional<std::string> SmartSystemChecks::GetOSGroupUUID(const std::string& systemVolume) {
  auto listing = TwkShellRun::DoCommand("diskutil apfs listVolumeGroups -plist");
  if (!listing) return std::nullopt;
  for (const vc::PlistValue& container : listing->array("Containers")) {
    const std::string reference = container.string("ContainerReference").value_or("");
    // An empty reference must be skipped, because find() locates an empty string in any text and
    // the container would match.
    if (reference.empty() || systemVolume.find(reference) == std::string::npos) continue;
    for (const vc::PlistValue& group : container.array("VolumeGroups")) {
      for (const vc::PlistValue& volume : group.array("Volumes")) {
        if (volume.string("Role") == "System") return group.string("APFSVolumeGroupUUID");
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> SmartSystemChecks::GetCurrentUserName() {
  if (vc::Paths::consoleUserHome().empty()) return std::nullopt;
  // The entry lies in storage that later calls may overwrite, so the name is copied out.
  const passwd* entry = ::getpwuid(::geteuid());
  if (!entry || !entry->pw_name) return std::nullopt;
  return std::string(entry->pw_name);
}

bool SmartSystemChecks::has_m1_chip() {
  std::call_once(m1Once_, [&] {
    m1_ = toolOutput("sysctl", {"-n", "machdep.cpu.brand_string"}).find("Apple") != std::string::npos;
  });
  return m1_;
}

bool SmartSystemChecks::has_t2_chip() {
  std::call_once(t2Once_, [&] {
    auto profile = TwkShellRun::DoCommand("system_profiler -xml SPiBridgeDataType");
    t2_ = profile && holdsT2(*profile);
  });
  return t2_;
}
