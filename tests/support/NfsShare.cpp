/*
 * Locates a running NFS export through its share file and runs client work against it in a forked
 * child. find() polls the file for the pid, ports and path that client() then needs to enter the
 * server's network namespace and mount over loopback. The child reports only through its exit
 * status, and the nfs helpers work on the context it mounted.
 */
#include "support/NfsShare.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

extern "C" {
#include <nfsc/libnfs.h>
}

#include "Platform/RootState.h"

namespace vctest {

std::string NfsShare::logFolder(uid_t user) { return vc::RootState::runningPath(user); }

std::optional<NfsShare> NfsShare::find(const std::string& partition, int seconds, uid_t user) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    std::ifstream in(logFolder(user) + "/nfs-share-" + partition);
    std::map<std::string, std::string> values;
    std::string line;
    while (std::getline(in, line)) {
      auto eq = line.find('=');
      if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    // The file is read afresh on each pass and counts only once it has an export line. The
    // deadline is checked after the read, so even a wait of 0 seconds looks once.
    if (values.count("export")) {
      NfsShare s;
      s.pid = pid_t(std::stoi(values["pid"]));
      s.nfsPort = std::stoi(values["nfsport"]);
      s.mountPort = std::stoi(values["mountport"]);
      s.exportPath = values["export"];
      return s;
    }
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool NfsShare::client(const std::function<bool(nfs_context*)>& work, int seconds) const {
  pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    int ns = ::open(("/proc/" + std::to_string(pid) + "/ns/net").c_str(), O_RDONLY | O_CLOEXEC);
    // Only the child changes namespace; the test process stays in its own. For the same reason,
    // variables that the work changes are not changed in the test.
    if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0) ::_exit(2);
    nfs_context* nfs = nfs_init_context();
    std::string url = "nfs://127.0.0.1" + exportPath + "?nfsport=" + std::to_string(nfsPort) +
                      "&mountport=" + std::to_string(mountPort) + "&version=3";
    nfs_url* u = nfs ? nfs_parse_url_dir(nfs, url.c_str()) : nullptr;
    if (!u || nfs_mount(nfs, u->server, u->path) != 0) ::_exit(3);
    bool ok = work(nfs);
    nfs_destroy_url(u);
    nfs_destroy_context(nfs);
    ::_exit(ok ? 0 : 1);
  }
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    // A child past its deadline is killed and then reaped, so no zombie stays behind.
    if (std::chrono::steady_clock::now() > end) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool nfsWriteFile(nfs_context* nfs, const std::string& path, const std::string& bytes) {
  nfsfh* fh = nullptr;
  if (nfs_create(nfs, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644, &fh) != 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    size_t n = std::min<size_t>(bytes.size() - done, 1 << 20);
    int w = nfs_pwrite(nfs, fh, done, n, bytes.data() + done);
    if (w <= 0) break;
    // A write may take fewer bytes than offered, so the loop advances by the count returned.
    done += size_t(w);
  }
  bool ok = done == bytes.size() && nfs_fsync(nfs, fh) == 0;
  // Closing comes first in the condition so that it also happens after a failed write.
  return nfs_close(nfs, fh) == 0 && ok;
}

bool nfsRename(nfs_context* nfs, const std::string& from, const std::string& to) {
  return nfs_rename(nfs, from.c_str(), to.c_str()) == 0;
}

}  // namespace vctest
