// UserRights: how a program running as root gives up root for a user's
// business. Root reads or runs nothing of a user's with its own rights: a
// child process drops fully to the user (supplementary groups, real,
// effective and saved ids) and does the work; root takes back only the bytes
// the child writes to it, bounded.
//
// The child is forked from the caller: call runDropped while the process has
// one thread (the child runs `work` and nothing else of the caller's).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace vc::UserRights {

struct User {
  uid_t uid = 0;
  gid_t gid = 0;
};

// Drops this process to `user` with `user`'s groups; true only when the
// ids read back as the user's and root cannot be taken again.
bool dropFully(const User& user);

struct Dropped {
  int status = -1;     // the child's exit status; -1 when it did not run or died
  std::string output;  // what `work` wrote to its descriptor
  bool tooLong = false;  // it wrote more than the limit (output is then empty)
};

// Runs `work(out)` in a child dropped to `user`; `work` writes its answer to
// `out` and returns the child's exit status. At most `maxOutput` bytes are
// taken back. A child that cannot drop exits 77 without running `work`.
Dropped runDropped(const User& user, const std::function<int(int out)>& work, size_t maxOutput);

// What a file is, whatever name it was reached by.
struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const Identity&) const = default;
};
std::optional<Identity> identityOf(int fd);
// The user's own view: `open` run in a child dropped to `owner` (with the
// primary group of the owner's account); the identity of the descriptor it
// returns, or nothing when it returns -1 or no account has that uid. Ask
// it before root looks for itself, in every case, so that root's work is
// the same whatever lies where the user cannot see.
std::optional<Identity> identityAs(uid_t owner, const std::function<int()>& open);

}  // namespace vc::UserRights
