// UserRights: how a program running as root gives up root for a user's
// business. Root reads or runs nothing of a user's with its own rights: a
// child process drops fully to the user (supplementary groups, real,
// effective and saved ids) and does the work; root takes back only the bytes
// the child writes to it, bounded.
//
// The user root drops to is an account of the user database: its uid, its
// primary group and its group list, as login gives them. It is never built
// from a file's owner and group: a folder's group may be one its owner is not
// in (made in another user's set-group-ID folder, or kept after leaving the
// group), and a child that took it would read what only that group may.
//
// The child is forked from the caller: call runDropped while the process has
// one thread (the child runs `work` and nothing else of the caller's).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vc::UserRights {

class User {
 public:
  // The account whose uid is `uid`; nothing when the user database has none.
  static std::optional<User> account(uid_t uid);
  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }
  const std::vector<gid_t>& groups() const { return groups_; }

 private:
  User(uid_t uid, gid_t gid, std::vector<gid_t> groups) : uid_(uid), gid_(gid), groups_(std::move(groups)) {}
  uid_t uid_;
  gid_t gid_;
  std::vector<gid_t> groups_;  // the primary group among them
};

// Whether the user `uid` may write the file open as `fd`, as far as root can
// tell without acting as them: its owner always (they may change its mode),
// anyone else by its group's or others' write bit, their groups as the user
// database gives them; a file with an access list, or one that cannot be
// asked, counts as writable.
bool mayWrite(uid_t uid, int fd);

// Drops this process to `user` (its groups, then real, effective and saved
// group and user ids) in a session of its own without a controlling
// terminal; true only when the ids read back as the user's, root cannot be
// taken again and no terminal is its controlling one.
bool dropFully(const User& user);

// Keeps of this process's descriptors only `kept`: its standard streams
// lead to /dev/null, and every other descriptor is closed. False when that
// could not be done.
bool keepOnly(std::vector<int> kept);

struct Dropped {
  int status = -1;     // the child's exit status; -1 when it did not run or died
  std::string output;  // what `work` wrote to its descriptor
  bool tooLong = false;  // it wrote more than the limit (output is then empty)
  bool unanswered = false;  // it had not ended by the limit: root ended it (output is then empty)
};

// How long root waits for a child dropped to a user: the child is the
// user's to stop (or to keep in a folder that never answers), and root
// waits on nothing the user holds for longer.
inline constexpr std::chrono::seconds kAnswerTime{15};
// What root says when such a child did not answer in time.
std::string unansweredText();

// Runs `work(out)` in a child dropped to `user`; `work` writes its answer to
// `out` and returns the child's exit status. At most `maxOutput` bytes are
// taken back. A child that cannot drop exits 77 without running `work`.
// A child that has not ended within `limit` of its start is ended with
// SIGKILL (with what it started in its session) and counts as unanswered.
// The child keeps, before it drops, no descriptor of this process's but
// `out` and those in `keep` (a folder `work` acts in); its standard streams
// lead to /dev/null. `pausePoint`: the test-only pause point
// (RootState::DroppedPause) the child stops at once dropped, before `work`.
Dropped runDropped(const User& user, const std::function<int(int out)>& work, size_t maxOutput,
                   const char* pausePoint = nullptr, const std::vector<int>& keep = {},
                   std::chrono::milliseconds limit = kAnswerTime);

// What a file is, whatever name it was reached by.
struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const Identity&) const = default;
};
std::optional<Identity> identityOf(int fd);
// The user's own view: `open` run in a child dropped to the account of
// `owner`; the identity of the descriptor it returns, or nothing when it
// returns -1 or no account has that uid (`unanswered`, when given, says
// whether the child was ended for not answering within kAnswerTime). Ask
// it before root looks for itself, in every case, so that root's work is
// the same whatever lies where the user cannot see.
// `pausePoint` and `limit`: as runDropped's.
std::optional<Identity> identityAs(uid_t owner, const std::function<int()>& open, bool* unanswered = nullptr,
                                   const char* pausePoint = nullptr, std::chrono::milliseconds limit = kAnswerTime);

}  // namespace vc::UserRights
