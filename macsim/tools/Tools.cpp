#include "tools/Tools.h"

#include <map>

namespace macsim {

ToolFn findTool(const std::string& name) {
  static const std::map<std::string, ToolFn> tools = {
      {"diskutil", runDiskutil},     {"asr", runAsr},
      {"bless", runBless},           {"df", runDf},
      {"system_profiler", runSystemProfiler}, {"sw_vers", runSwVers},
      {"csrutil", runCsrutil},       {"sysctl", runSysctl},
      {"ioreg", runIoreg},           {"kextstat", runKextstat},
      {"bputil", runBputil},         {"installer", runInstaller},
      {"pmset", runRecordOnly},      {"shutdown", runRecordOnly},
      {"reboot", runRecordOnly},     {"kextload", runKextload},
      {"kextunload", runRecordOnly}, {"cp", runCp},
      {"xattr", runXattr},           {"smartctl", runSmartctl},
      {"mount", runMount},           {"umount", runUmount},
      // The system settings, reached as the Mac's `open` reaches them; no link
      // of this name (it would shadow the host's open): `macsim open URL`.
      {"open", runOpen},
      // Not a system tool: it lives inside an installer application (see installer).
      {"createinstallmedia", runCreateInstallMedia},
  };
  auto it = tools.find(name);
  return it == tools.end() ? nullptr : it->second;
}

// Never the host's: these only leave their line in calls.jsonl.
int runRecordOnly(ToolContext& ctx) { return ctx.store().exists() ? 0 : 1; }

}  // namespace macsim
