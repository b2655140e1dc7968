// CallerRefusal: how macsim says no to whoever called it, and exits: raised
// for a user, through a child with the caller's account, never into the
// caller's streams by root (vc::CallerRefusal).
//
// Threads: call while the process has one thread (it forks).
#pragma once

#include <string>

namespace macsim::CallerRefusal {

// "macsim: <why>" on the caller's standard error; exits with `status`.
[[noreturn]] void exitWith(const std::string& why, int status);

}  // namespace macsim::CallerRefusal
