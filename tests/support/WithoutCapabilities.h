// Work run as a user without capabilities: in a forked child that takes the
// user's ids (real, effective and saved), no supplementary groups, an empty
// capability bounding set and no new privileges, and checks that every
// capability set of its own is empty before the work starts.
//
// The child reaches only what the user may: a file of the test's own
// folder, which that user cannot enter, is handed over as a descriptor the
// child opened before it dropped, named by its /proc/self/fd path; so is a
// new folder of the user's own, its TMPDIR.
//
// Root only: without the right to change ids, ran is false.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace vctest {

// The account of a user without rights: nobody.
inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNoGroup = 65534;

struct WithoutCapabilities {
  struct Result {
    bool ran = false;   // the child dropped to the user and ran the work
    bool ok = false;    // the work's answer
    std::string text;   // its words, or why it did not run
  };
  using Work = std::function<bool(const std::vector<std::string>& handed, std::string* words)>;

  // Runs `work` as `uid`/`gid`; `handed` gets the /proc/self/fd path of each
  // of `files`, opened read-only before the drop. Waits for the child.
  static Result Run(uid_t uid, gid_t gid, const std::vector<std::string>& files, const Work& work);
};

}  // namespace vctest
