#include "FuncLayer/FuseMount.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "FuncLayer/VolumeFixtures.h"

namespace vctest {

FuseMount::FuseMount(const std::vector<std::string>& argv, std::string at) : at_(std::move(at)) {
  std::filesystem::create_directories(at_);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  // Until the folder is mounted, or the driver gave up.
  for (int i = 0; i < 200 && !mounted(); ++i) {
    int status = 0;
    if (pid_ < 0 || ::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    ::usleep(50000);
  }
}

bool FuseMount::mounted() const {
  std::ifstream mounts("/proc/self/mounts");
  std::string line;
  while (std::getline(mounts, line))
    if (line.find(" " + at_ + " ") != std::string::npos) return true;
  return false;
}

void FuseMount::unmount() {
  if (pid_ <= 0) return;
  if (mounted()) {
    runToolStdout({"umount", at_});
  } else {
    ::kill(pid_, SIGTERM);  // it never mounted
  }
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

bool fuseAvailable() { return ::geteuid() == 0 && ::access("/dev/fuse", R_OK | W_OK) == 0; }

}  // namespace vctest
