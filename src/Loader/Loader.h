// Loader: the small program that starts Volcraft. Started by the user (or by
// the application itself, which runs it when it was not started by it), it
// makes sure one application runs per user:
// - when an instance already runs (it holds the instance lock), the loader
//   asks it over the distributed notification centre to bring its main
//   window to the front ("QMX KeyWindow Notification") and starts nothing;
// - otherwise it starts the application beside it with "--fromloader",
//   detached in a session of its own, and returns once the application's
//   window is up (LaunchReadiness), or once it ended before that.
//
// The detached application writes its standard output and error to the
// console log in the logs folder (kConsoleLogName), never to the terminal
// or pipe the loader was started from, so a caller reading the loader's
// output to its end is not held for as long as the application runs. When
// the application ends before its window is up, what it wrote during that
// start is the failure's detail.
//
// Threads: one thread (the program's).
#pragma once

#include <string>
#include <sys/types.h>

#include <chrono>
#include <vector>

namespace loader {

inline constexpr const char* kApplicationFileName = "volcraft";
inline constexpr const char* kFromLoader = "--fromloader";
inline constexpr const char* kReopenNotification = "QMX KeyWindow Notification";
inline constexpr const char* kConsoleLogName = "volcraft-console.log";
// How long the loader waits for the window; past it, the start is reported
// as made and the application carries on alone.
inline constexpr std::chrono::seconds kWindowWait{45};
// The most of the application's own words a failure shows.
inline constexpr size_t kDetailBytes = 2048;

enum class Outcome { Started, BroughtForward, Failed };

struct Result {
  Outcome outcome = Outcome::Failed;
  pid_t pid = 0;            // the application started
  bool windowUp = false;    // it said its window is up
  std::string detail;       // what went wrong
};

// The application that lies in the same folder as `loaderPath`.
std::string applicationBeside(const std::string& loaderPath);

// The file the application's output goes to.
std::string consoleLogPath();

// Starts `application` with "--fromloader" unless an instance runs, and
// waits for its window (at most `wait`).
Result launch(const std::string& application, std::chrono::milliseconds wait = kWindowWait);

struct Spawned {
  pid_t pid = 0;      // 0 on failure
  int readyFd = -1;   // the reading end of the readiness pipe; the caller closes it
  std::string error;  // why the start failed
};

// Starts `program` with `args`, in a new session, standard input from
// /dev/null, standard output and error appended to `outputPath` (/dev/null
// when it cannot be opened), the readiness pipe as descriptor 3 and no
// other descriptor; does not wait.
Spawned spawnDetached(const std::string& program, const std::vector<std::string>& args, const std::string& outputPath);

}  // namespace loader
