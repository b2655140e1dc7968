// Loader: the small program that starts Volcraft. Started by the user (or by
// the application itself, which runs it when it was not started by it), it
// makes sure one application runs per user:
// - when an instance already runs (it holds the instance lock), the loader
//   asks it over the distributed notification centre to bring its main
//   window to the front ("QMX KeyWindow Notification") and starts nothing;
// - otherwise it starts the application beside it with "--fromloader",
//   detached in a session of its own, and ends without waiting for it.
//
// Threads: one thread (the program's).
#pragma once

#include <string>
#include <sys/types.h>

#include <vector>

namespace loader {

inline constexpr const char* kApplicationFileName = "volcraft";
inline constexpr const char* kFromLoader = "--fromloader";
inline constexpr const char* kReopenNotification = "QMX KeyWindow Notification";

enum class Outcome { Started, BroughtForward, Failed };

struct Result {
  Outcome outcome = Outcome::Failed;
  pid_t pid = 0;       // the application started
  std::string detail;  // what went wrong
};

// The application that lies in the same folder as `loaderPath`.
std::string applicationBeside(const std::string& loaderPath);

// Starts `application` with "--fromloader" unless an instance runs.
Result launch(const std::string& application);

// Starts `program` with `args`, in a new session, standard input from
// /dev/null, no descriptor beyond 0, 1 and 2; does not wait. 0 on failure.
pid_t spawnDetached(const std::string& program, const std::vector<std::string>& args, std::string& error);

}  // namespace loader
