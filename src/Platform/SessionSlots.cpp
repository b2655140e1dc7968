#include "Platform/SessionSlots.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "Platform/RootState.h"

namespace vc::SessionSlots {
namespace {

const char* fileOf(Kind kind) { return kind == Kind::raisedCall ? "raised-call-" : "served-partition-"; }

std::string refusal(Kind kind) {
  const std::string count = std::to_string(slotsOf(kind));
  if (kind == Kind::raisedCall) {
    return "root already serves " + count +
           " raised calls of this user's, as many as it serves at once: try again once one of them ended";
  }
  return "root already serves " + count +
         " partitions of this user's with write access, as many as it serves at once: try again once one of them is "
         "unmounted";
}

}  // namespace

int slotsOf(Kind kind) { return kind == Kind::raisedCall ? 4 : 8; }

std::optional<UniqueFd> take(uid_t user, Kind kind, std::string* why) {
  const FolderFd folder = RootState::running(user);
  if (!folder) {
    *why = "root's own folder cannot be made";
    return std::nullopt;
  }
  for (int i = 0; i < slotsOf(kind); ++i) {
    UniqueFd slot(folder.openFile(fileOf(kind) + std::to_string(i), O_RDONLY | O_CREAT, 0600));
    int r;
    while (slot && (r = ::flock(slot.get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (slot && r == 0) return slot;
  }
  *why = refusal(kind);
  return std::nullopt;
}

}  // namespace vc::SessionSlots
