/*
 * Tries the user's lock files in turn, never waiting, and returns the first descriptor that got
 * its lock; the slot stays taken until every copy of that descriptor, forked ones included, is
 * closed.
 */
#include "core/SessionSlots.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "Platform/RootState.h"

namespace macsim::SessionSlots {

std::optional<vc::UniqueFd> take(uid_t user, std::string* why) {
  const vc::FolderFd folder = vc::RootState::running(user);
  if (!folder) {
    *why = "root's own folder cannot be made";
    return std::nullopt;
  }
  for (int i = 0; i < kSlots; ++i) {
    vc::UniqueFd slot(folder.openFile("raised-call-" + std::to_string(i), O_RDONLY | O_CREAT, 0600));
    int r;
    // A lock held elsewhere fails at once and the loop moves on; r is set only when the file
    // opened.
    while (slot && (r = ::flock(slot.get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (slot && r == 0) return slot;
  }
  *why = "root already serves " + std::to_string(kSlots) +
         " raised calls of this user's, as many as it serves at once: try again once one of them ended";
  return std::nullopt;
}

}  // namespace macsim::SessionSlots
