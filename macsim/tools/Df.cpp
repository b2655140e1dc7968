// df: the macOS columns in 512-byte blocks (1024 with -k) for every mounted volume.
#include <cstdio>

#include "tools/MountedVolumes.h"
#include "tools/Tools.h"

namespace macsim {

// Both percentages round up, so a nearly empty volume still shows 1%: with used 1 and avail 2 the
// sum is (100 + 3 - 1) / 3 = 34. When used and avail are both zero the result is 100, which also
// avoids dividing by zero.
static std::string line(const std::string& fs, uint64_t blocks, uint64_t used, uint64_t avail, uint64_t iused,
                        uint64_t ifree, const std::string& mount) {
  unsigned capacity = used + avail ? static_cast<unsigned>((used * 100 + used + avail - 1) / (used + avail)) : 100;
  unsigned icap = iused + ifree ? static_cast<unsigned>((iused * 100 + iused + ifree - 1) / (iused + ifree)) : 100;
  char text[1024];
  std::snprintf(text, sizeof text, "%-15s %10llu %9llu %9llu %7u%% %7llu %10llu %5u%%   %s\n", fs.c_str(),
                static_cast<unsigned long long>(blocks), static_cast<unsigned long long>(used),
                static_cast<unsigned long long>(avail), capacity, static_cast<unsigned long long>(iused),
                static_cast<unsigned long long>(ifree), icap, mount.c_str());
  return text;
}

int runDf(ToolContext& ctx) {
  uint64_t unit = 512;
  for (const std::string& a : ctx.args()) {
    // -l is accepted and changes nothing.
    if (a == "-k") unit = 1024;
    else if (a != "-l") {
      ctx.err("df: only the options -l and -k are available on this machine\n");
      return 1;
    }
  }
  auto m = ctx.machine();
  if (!m) return 1;
  std::string out = std::string("Filesystem     ") + (unit == 512 ? "512-blocks" : "1024-blocks") +
                    "      Used Available Capacity iused      ifree %iused  Mounted on\n";
  for (const MountedVolume& v : mountedVolumes(*m, ctx.store())) {
    bool apfs = v.fsType == "apfs";
    // Inode counts are estimated from bytes: 1638400 used bytes on APFS give 1638400 / 16384 + 1 =
    // 101. Any other file system reports one used and none free, which line() shows as 100%.
    uint64_t files = apfs ? v.used / 16384 + 1 : 1;
    uint64_t ifree = apfs ? v.available / 4096 : 0;
    out += line("/dev/" + v.id, v.total / unit, v.used / unit, v.available / unit, files, ifree, v.mountPoint);
    // The devfs row follows the root volume's row. Its size is fixed at 397 blocks of 512 bytes,
    // so -k prints 198 after integer division.
    if (v.mountPoint == "/") out += line("devfs", 397 * 512 / unit, 397 * 512 / unit, 0, 688, 0, "/dev");
  }
  ctx.out(out);
  return 0;
}

}  // namespace macsim
