#include "Platform/RealFile.h"

#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "Platform/DecimalText.h"

namespace vc::RealFile {
namespace {

constexpr char kTold[] = ", so its bytes cannot be told from another name of them: copy it onto a plain file system";
constexpr char kOverlay[] = "lies on an overlay file system, which hides the real file that holds its bytes";
constexpr char kUnseen[] = "lies on a file system that none of this computer's mounts shows, so its bytes cannot be told";
constexpr char kUnasked[] = "lies on a file system that does not say what it is, so its bytes cannot be told";

struct Mount {
  dev_t device = 0;
  std::string point;
  std::string type;
};

// A mount point as mountinfo writes it, its octal escapes ("\040") undone.
std::string unescaped(const std::string& text) {
  const auto octal = [&](size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '7'; };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      out += static_cast<char>(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) | (text[i + 3] - '0'));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// "ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [FIELDS…] - TYPE SOURCE SUPER".
std::vector<Mount> mountsSeen(const char* table) {
  std::vector<Mount> mounts;
  std::ifstream in(table);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string id, parent, number, root, point, word;
    if (!(fields >> id >> parent >> number >> root >> point)) continue;
    while (fields >> word && word != "-") {
    }
    Mount m;
    const size_t colon = number.find(':');
    uint64_t major = 0, minor = 0;
    if (!(fields >> m.type) || colon == std::string::npos || !decimalValue(number.substr(0, colon), major) ||
        !decimalValue(number.substr(colon + 1), minor) || major > 0xfff || minor > 0xfffff) {
      continue;
    }
    m.device = ::makedev(static_cast<unsigned>(major), static_cast<unsigned>(minor));
    m.point = unescaped(point);
    mounts.push_back(std::move(m));
  }
  return mounts;
}

std::string hiddenByType(const std::string& type) {
  return type == "overlay" ? std::string(kOverlay) + kTold : std::string();
}

// The mount `name` lies under by its text: the longest mount point it
// starts with, the later of two on one point (the one on top).
const Mount* under(const std::vector<Mount>& mounts, const std::string& name) {
  if (name.empty() || name.front() != '/') return nullptr;
  const Mount* found = nullptr;
  for (const Mount& m : mounts) {
    const bool below = m.point == "/" || (name.rfind(m.point + "/", 0) == 0);
    if (below && (!found || m.point.size() >= found->point.size())) found = &m;
  }
  return found;
}

}  // namespace

std::string hiddenBy(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return kUnasked;
  return fs.f_type == OVERLAYFS_SUPER_MAGIC ? std::string(kOverlay) + kTold : std::string();
}

std::string hiddenBy(dev_t device, const std::string& name) {
  // This process's mounts, then the machine's own, which a namespace made
  // since (a private one's) no longer follows.
  const std::vector<Mount> mounts = mountsSeen("/proc/self/mountinfo");
  const auto mountOf = [device](const std::vector<Mount>& seen) {
    return std::find_if(seen.begin(), seen.end(), [device](const Mount& m) { return m.device == device; });
  };
  if (const auto m = mountOf(mounts); m != mounts.end()) return hiddenByType(m->type);
  const std::vector<Mount> machine = mountsSeen("/proc/1/mountinfo");
  if (const auto m = mountOf(machine); m != machine.end()) return hiddenByType(m->type);
  // A file system of a disk of its own holds its files' bytes itself.
  if (::major(device) != 0) return {};
  // btrfs shows each subvolume's files under a number of its own, which no
  // mount shows: the mount the name lies under says.
  const Mount* holding = under(mounts, name);
  if (holding && holding->type == "btrfs") return {};
  return kUnseen;
}

}  // namespace vc::RealFile
