// kextstat and bputil: what the machine record says about kernel extensions.
#include <cstdio>

#include "tools/Tools.h"

namespace macsim {

int runKextstat(ToolContext& ctx) {
  auto m = ctx.machine();
  if (!m) return 1;
  std::vector<std::string> kexts = {"com.apple.kpi.bsd", "com.apple.kpi.iokit", "com.apple.kpi.libkern"};
  kexts.insert(kexts.end(), m->system.loadedKexts.begin(), m->system.loadedKexts.end());
  std::string out = "Index Refs Address            Size       Wired      Name (Version) UUID <Linked Against>\n";
  int index = 1;
  for (const std::string& k : kexts) {
    char line[512];
    std::snprintf(line, sizeof line, "%5d %4d 0xffffff7f8%07x 0x%-8x 0x%-8x %s (1.0.0) <1 2 3>\n", index, 0,
                  index * 0x1000, 0x5000, 0x5000, k.c_str());
    out += line;
    ++index;
  }
  ctx.out(out);
  return 0;
}

int runBputil(ToolContext& ctx) {
  auto m = ctx.machine();
  if (!m) return 1;
  bool display = false;
  for (const std::string& a : ctx.args()) display = display || a == "-d" || a == "--display-policy";
  if (!display) {
    ctx.err("bputil: only the display of the policy (-d) is available on this machine\n");
    return 1;
  }
  if (!m->system.appleSilicon) {
    ctx.err("bputil: this machine has no local boot policy\n");
    return 1;
  }
  ctx.out("Current local policy:\nOS Type                                       : macOS\n"
          "Security Mode                                 : Reduced Security (smb0): 1\n"
          "3rd Party Kexts Status                        (smb2): " +
          std::string(m->system.kextsAllowed ? "1" : "0") + "\n");
  return 0;
}

}  // namespace macsim
