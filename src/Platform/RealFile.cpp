#include "Platform/RealFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <vector>

#include "Platform/DecimalText.h"
#include "Platform/MountTable.h"

namespace vc::RealFile {
namespace {

constexpr char kTold[] = ", so its bytes cannot be told from another name of them: copy it onto a plain file system";
constexpr char kOverlay[] = "lies on an overlay file system, which hides the real file that holds its bytes";
constexpr char kUnseen[] = "lies on a file system that none of this computer's mounts shows, so its bytes cannot be told";
constexpr char kUnasked[] = "lies on a file system that does not say what it is, so its bytes cannot be told";

using MountTable::Mount;

// The mounts of `table`; none when it cannot be read.
std::vector<Mount> mountsSeen(const char* table) { return MountTable::read(table).value_or(std::vector<Mount>()); }

bool isFuse(const std::string& type) {
  return type == "fuse" || type == "fuseblk" || type.rfind("fuse.", 0) == 0 || type.rfind("fuseblk.", 0) == 0;
}

// The user a FUSE mount's driver serves (the kernel's user_id of it); nothing
// when its options do not say.
std::optional<uid_t> fuseUserOf(const Mount& m) {
  const std::string options = "," + m.options + ",";
  const size_t at = options.find(",user_id=");
  if (at == std::string::npos) return std::nullopt;
  const size_t from = at + 9, end = options.find(',', from);
  uint64_t uid = 0;
  if (!decimalValue(options.substr(from, end - from), uid) || uid >= static_cast<uid_t>(-1)) return std::nullopt;
  return static_cast<uid_t>(uid);
}

// What `m`'s file system hides of its files' real identity; "" when nothing.
std::string hiddenByMount(const Mount& m, std::optional<uid_t>* fuseUser) {
  if (m.type == "overlay") return std::string(kOverlay) + kTold;
  if (!isFuse(m.type)) return {};
  const std::optional<uid_t> user = fuseUserOf(m);
  if (user && *user == 0) return {};  // root's own: its driver holds the bytes
  if (fuseUser && user) *fuseUser = user;
  const std::string whose = user ? "user " + std::to_string(*user) : std::string("a user root cannot tell");
  return "lies on a FUSE file system whose driver " + whose +
         " runs, which may show any file of that user's under a number of its own" + kTold;
}

// The mount `match` finds among this process's mounts, then the machine's
// own, which a namespace made since (a private one's) no longer follows.
template <typename Match>
std::optional<Mount> findMount(Match match) {
  for (const char* table : {"/proc/self/mountinfo", "/proc/1/mountinfo"}) {
    const std::vector<Mount> mounts = mountsSeen(table);
    if (const auto m = std::find_if(mounts.begin(), mounts.end(), match); m != mounts.end()) return *m;
  }
  return std::nullopt;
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
  // The kernel's own record of the file's mount: no FUSE driver, a user's
  // maybe, is asked (statfs would be).
  struct statx st {};
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_MNT_ID, &st) != 0 || !(st.stx_mask & STATX_MNT_ID)) {
    return kUnasked;
  }
  if (st.stx_dev_major != 0) return {};  // a disk's own file system (only root mounts FUSE on a block device)
  const auto m = findMount([&](const Mount& mount) { return mount.id == st.stx_mnt_id; });
  return m ? hiddenByMount(*m, nullptr) : std::string(kUnseen);
}

std::string hiddenBy(dev_t device, const std::string& name, std::optional<uid_t>* fuseUser) {
  // A file system of a disk of its own holds its files' bytes itself (only
  // root mounts FUSE on a block device, and an overlay has none).
  if (::major(device) != 0) return {};
  if (const auto m = findMount([device](const Mount& mount) { return mount.device == device; })) {
    return hiddenByMount(*m, fuseUser);
  }
  // btrfs shows each subvolume's files under a number of its own, which no
  // mount shows: the mount the name lies under says.
  const std::vector<Mount> mounts = mountsSeen("/proc/self/mountinfo");
  const Mount* holding = under(mounts, name);
  if (holding && holding->type == "btrfs") return {};
  return kUnseen;
}

}  // namespace vc::RealFile
