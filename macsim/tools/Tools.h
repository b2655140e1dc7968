// Tools: the simulated system tools, by the name they are called under.
#pragma once

#include <string>

#include "core/ToolContext.h"

namespace macsim {

using ToolFn = int (*)(ToolContext&);

// nullptr for a name that is no tool of ours.
ToolFn findTool(const std::string& name);

int runDiskutil(ToolContext& ctx);
int runAsr(ToolContext& ctx);
int runBless(ToolContext& ctx);
int runDf(ToolContext& ctx);
int runSystemProfiler(ToolContext& ctx);
int runSwVers(ToolContext& ctx);
int runCsrutil(ToolContext& ctx);
int runSysctl(ToolContext& ctx);
int runIoreg(ToolContext& ctx);
int runKextstat(ToolContext& ctx);
int runBputil(ToolContext& ctx);
int runInstaller(ToolContext& ctx);
int runSmartctl(ToolContext& ctx);
int runCreateInstallMedia(ToolContext& ctx);
// cp and xattr: file tools recorded like the others, inside the machine only.
int runCp(ToolContext& ctx);
int runXattr(ToolContext& ctx);
// kextload loads an allowed extension and holds back any other; open of the
// system settings' Privacy & Security pane allows those held back.
int runKextload(ToolContext& ctx);
int runOpen(ToolContext& ctx);
// pmset, shutdown, reboot, kextunload: recorded in calls.jsonl, nothing else.
int runRecordOnly(ToolContext& ctx);
// The NFS mounts of the NTFS write service (tools/NfsMounts.cpp).
int runMount(ToolContext& ctx);
int runUmount(ToolContext& ctx);

}  // namespace macsim
