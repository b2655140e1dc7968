// sw_vers, csrutil, sysctl, bless: small answers from the machine's system record.
#include "model/Text.h"
#include "tools/Tools.h"

namespace macsim {

// Without arguments all three lines are printed with their labels; with exactly one known option,
// the bare value. Two options together get the usage text, even if each is known.
int runSwVers(ToolContext& ctx) {
  auto m = ctx.machine();
  if (!m) return 1;
  const SystemInfo& s = m->system;
  const auto& args = ctx.args();
  if (args.empty()) {
    ctx.out("ProductName:\t\t" + s.productName + "\nProductVersion:\t\t" + s.productVersion + "\nBuildVersion:\t\t" +
            s.buildVersion + "\n");
    return 0;
  }
  if (args.size() == 1 && args[0] == "-productName") ctx.out(s.productName + "\n");
  else if (args.size() == 1 && args[0] == "-productVersion") ctx.out(s.productVersion + "\n");
  else if (args.size() == 1 && args[0] == "-buildVersion") ctx.out(s.buildVersion + "\n");
  else {
    ctx.err("usage: sw_vers [-productName|-productVersion|-buildVersion]\n");
    return 1;
  }
  return 0;
}

int runCsrutil(ToolContext& ctx) {
  auto m = ctx.machine();
  if (!m) return 1;
  // The machine is read first, so when that fails the status is 1 without this usage text.
  if (ctx.args().size() != 1 || ctx.args()[0] != "status") {
    ctx.err("usage: csrutil status\n");
    return 1;
  }
  ctx.out(std::string("System Integrity Protection status: ") + (m->system.sipEnabled ? "enabled" : "disabled") + ".\n");
  return 0;
}

// Nothing means an unknown name. A known name whose record is empty still returns a value, which
// runSysctl prints as an empty one and counts as success.
static std::optional<std::string> sysctlValue(const SystemInfo& s, const std::string& name) {
  if (name == "hw.model") return s.modelIdentifier;
  if (name == "hw.memsize") return std::to_string(s.memoryBytes);
  if (name == "hw.ncpu") return std::to_string(s.cpuCount);
  if (name == "machdep.cpu.brand_string") return s.cpuBrand;
  if (name == "kern.osproductversion") return s.productVersion;
  if (name == "kern.osversion") return s.buildVersion;
  if (name == "hw.optional.arm64") return s.appleSilicon ? "1" : "0";
  return std::nullopt;
}

int runSysctl(ToolContext& ctx) {
  auto m = ctx.machine();
  if (!m) return 1;
  bool valueOnly = false;
  int status = 0;
  // Arguments take effect in order, so "-n" applies only to names after it: "hw.ncpu -n hw.model"
  // prints "hw.ncpu: 8" and then the model alone, for a machine with a count of 8.
  for (const std::string& arg : ctx.args()) {
    if (arg == "-n") {
      valueOnly = true;
      continue;
    }
    auto value = sysctlValue(m->system, arg);
    if (!value) {
      ctx.err("sysctl: unknown oid '" + arg + "'\n");
      // One unknown name makes the final status 1, but the names after it are still answered.
      status = 1;
      continue;
    }
    ctx.out(valueOnly ? *value + "\n" : arg + ": " + *value + "\n");
  }
  return status;
}

int runBless(ToolContext& ctx) {
  auto m = ctx.machine();
  if (!m) return 1;
  std::vector<std::string> args = ctx.args();
  bool info = false, getBoot = false;
  // Both options are needed, in either order; other arguments beside them are ignored.
  for (const auto& a : args) {
    info = info || a == "--info";
    getBoot = getBoot || a == "--getBoot";
  }
  if (!info || !getBoot) {
    ctx.err("bless: only \"--info --getBoot\" is available on this machine\n");
    return 1;
  }
  // No recorded boot volume is an error, so that a bare "/dev/" is never printed as an answer.
  if (m->system.bootVolume.empty()) {
    ctx.err("Can't access \"efi-boot-device\" NVRAM variable\n");
    return 1;
  }
  ctx.out("/dev/" + m->system.bootVolume + "\n");
  return 0;
}

}  // namespace macsim
