// SessionSlots: how much of root one user holds at once. A user may keep
// root's processes busy for hours: a raised call holds root's monitor and
// what it opened, a served partition holds the NFS app with its ntfs-3g,
// NFS server and rpcbind. So a user has so many slots of each kind, and a
// call or app beyond them is refused, saying so, before root opens anything
// for it. A slot is an exclusive lock on a file of root's
// (RootState::running for the user): it is free again as soon as every
// process holding it ended, however it ended. Each kind has slots of its
// own, so the one never takes the other's. The administrator's own
// commands take none.
//
// Threads: any; a slot belongs to one.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "Platform/UniqueFd.h"

namespace vc::SessionSlots {

enum class Kind {
  raisedCall,       // a raised macsim call
  servedPartition,  // an NFS app serving a partition
};

// How many a user has of `kind`.
int slotsOf(Kind kind);

// A free slot of `user`'s, held while the returned descriptor (or a copy
// of it, in a child too) is open; nothing (with `why`) when all are taken
// or root's folder cannot be made.
std::optional<UniqueFd> take(uid_t user, Kind kind, std::string* why);

}  // namespace vc::SessionSlots
