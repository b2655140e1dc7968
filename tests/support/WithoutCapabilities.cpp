/*
 * Runs a function in a forked child that has given up its rights, and brings its answer back
 * through a pipe. Run makes the temporary folder and forks; the child opens the files, drops the
 * ids, checks the result and calls the work. The message is one leading character, x for a failed
 * drop, 1 or 0 for the work's answer, followed by text, and Run splits it into a Result.
 */
#include "support/WithoutCapabilities.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

#include "support/TempDir.h"

namespace vctest {

namespace {

constexpr char kDidNotDrop = 'x';

// Every capability set of this process (inheritable, permitted, effective,
// bounding, ambient) is empty.
bool holdsNoCapability(std::string* why) {
  std::ifstream status("/proc/self/status");
  int sets = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Cap", 0) != 0) continue;
    ++sets;
    const size_t mask = line.find_first_not_of(" \t", line.find(':') + 1);
    // A mask of 0000000000000000 passes; 0000000000000400 has a digit other than 0 and fails.
    if (mask == std::string::npos || line.find_first_not_of('0', mask) != std::string::npos) {
      *why = "still holds capabilities: " + line;
      return false;
    }
  }
  // Without this count an unreadable status file would pass, since no line would have failed the
  // check.
  if (sets != 5) *why = "cannot read its capability sets";
  return sets == 5;
}

bool drop(uid_t uid, gid_t gid, std::string* why) {
  // The bounding set first: emptying it needs CAP_SETPCAP, which the change
  // of ids takes away with every other capability.
  for (int cap = 0; cap < 64; ++cap) ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
  // The groups change before the user id: once setresuid has left root, setgroups and setresgid
  // would be refused.
  if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0 ||
      ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    *why = "cannot take the user's ids";
    return false;
  }
  return holdsNoCapability(why);
}

void writeAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

std::string handedPath(const std::string& path, int flags) {
  // The descriptor stays open for the child's life, as the path names it by number; a failed open
  // yields /proc/self/fd/-1.
  return "/proc/self/fd/" + std::to_string(::open(path.c_str(), flags));
}

[[noreturn]] void child(int out, uid_t uid, gid_t gid, const std::string& tmp, const std::vector<std::string>& files,
                        const WithoutCapabilities::Work& work) {
  std::vector<std::string> handed;
  for (const std::string& file : files) handed.push_back(handedPath(file, O_RDONLY));
  ::setenv("TMPDIR", handedPath(tmp, O_RDONLY | O_DIRECTORY).c_str(), 1);
  std::string why;
  std::string message(1, kDidNotDrop);
  if (drop(uid, gid, &why)) {
    std::string words;
    bool ok = false;
    try {
      ok = work(handed, &words);
    } catch (const std::exception& e) {
      words = std::string("the work threw: ") + e.what();
    }
    message = (ok ? "1" : "0") + words;
  } else {
    message += why;
  }
  writeAll(out, message);
  std::fflush(nullptr);
  ::_exit(0);
}

}  // namespace

WithoutCapabilities::Result WithoutCapabilities::Run(uid_t uid, gid_t gid, const std::vector<std::string>& files,
                                                     const Work& work) {
  Result result;
  // The child leaves through _exit, so only the parent's copy removes the folder, after the wait.
  const TempDir tmp;
  if (::chown(tmp.path().c_str(), uid, gid) != 0) return result;
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return result;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe[0]);
    child(pipe[1], uid, gid, tmp.path(), files, work);
  }
  ::close(pipe[1]);
  std::string message;
  char buffer[4096];
  // Reading to end of file comes before waitpid: a child whose message is larger than the pipe
  // holds would block in write while the parent waited for its exit.
  for (ssize_t n; pid > 0 && (n = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno != EINTR) break;
    if (n > 0) message.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipe[0]);
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
  if (message.empty()) {
    result.text = "the child ended without an answer (status " + std::to_string(status) + ")";
    return result;
  }
  result.ran = message[0] != kDidNotDrop;
  result.ok = message[0] == '1';
  result.text = message.substr(1);
  return result;
}

}  // namespace vctest
