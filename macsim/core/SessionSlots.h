// SessionSlots: how many raised calls of one user root serves at once. A
// user may keep calls open for hours; each holds root's monitor and what it
// opened, so a user has kSlots of them at most, and a call beyond them is
// refused, saying so, before root opens anything for it. A slot is an
// exclusive lock on a file of root's (RootState::running for the user): it
// is free again as soon as the monitor holding it ends, however it ends.
// The administrator's own commands take none.
//
// Threads: any; a Slot belongs to one.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "Platform/UniqueFd.h"

namespace macsim::SessionSlots {

inline constexpr int kSlots = 4;

// A free slot of `user`'s, held while the returned descriptor is open;
// nothing (with `why`) when all are taken or root's folder cannot be made.
std::optional<vc::UniqueFd> take(uid_t user, std::string* why);

}  // namespace macsim::SessionSlots
