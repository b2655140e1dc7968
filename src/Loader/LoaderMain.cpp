// The loader program (see Loader.h). The application starts it with the
// words "--fromMainApp", "nohup" and "&", which it takes as they come and
// does not read. Exit status 0 when the application's window is up (or an
// instance that runs was brought forward), 1 when it could not be started.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "Loader/Loader.h"

namespace {

std::string ownPath(const char* argv0) {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n > 0) return std::string(buffer, size_t(n));
  return argv0 ? argv0 : "";
}

}  // namespace

int main(int argc, char** argv) {
  (void)argc;
  const loader::Result r = loader::launch(loader::applicationBeside(ownPath(argv[0])));
  switch (r.outcome) {
    case loader::Outcome::Started:
      std::printf("Volcraft started (process %d).\n", int(r.pid));
      if (!r.windowUp) std::printf("Its window is not up yet; it goes on starting on its own.\n");
      std::printf("Its messages go to %s\n", loader::consoleLogPath().c_str());
      return 0;
    case loader::Outcome::BroughtForward:
      std::printf("Volcraft is already running: its window was brought to the front.\n");
      return 0;
    case loader::Outcome::Failed:
      break;
  }
  std::fprintf(stderr, "Volcraft could not be started: %s\n", r.detail.c_str());
  return 1;
}
