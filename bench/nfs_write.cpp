// bench_nfs_write: sequential write of 256 MiB into an NTFS volume through the
// NTFS write service's NFS share (user-space NFS client -> nfs-ganesha ->
// ntfs-3g -> volume window), against the same write straight into ntfs-3g,
// in one run on one machine. Needs root (namespaces, FUSE).
//
//   bench_nfs_write [MiB]
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <nfsc/libnfs.h>
}

#include "Platform/ProcessRunner.h"
#include "mac_ntfs/app/ntfs_server.h"
#include "support/NfsShare.h"

namespace {

using Clock = std::chrono::steady_clock;

// The first element of argv is the program and the rest are its arguments, so argv must not be
// empty. Stderr is merged into the output, which is why the failure message prints r.out. Callers
// get 0 or 1, not the exit status of the child.
int run(const std::vector<std::string>& argv) {
  vc::ProcessSpec spec;
  spec.program = argv[0];
  spec.args.assign(argv.begin() + 1, argv.end());
  spec.mergeStderr = true;
  auto r = vc::ProcessRunner::shared().run(spec);
  if (!r.ok()) std::fprintf(stderr, "%s: %s\n", argv[0].c_str(), r.out.c_str());
  return r.ok() ? 0 : 1;
}

// Seconds to write `bytes` into a file of a fresh ntfs-3g mount of `image`,
// in a child of its own mount namespace.
double direct(const std::string& image, const std::string& folder, uint64_t bytes) {
  // The child times the write in its own process, so its result comes back through this pipe as
  // the raw bytes of one double.
  int pipefd[2];
  if (::pipe(pipefd) != 0) return -1;
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipefd[0]);
    // A new namespace can still pass mounts on to the one it was copied from. Making the whole
    // tree private first keeps the ntfs-3g mount inside this child.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(2);
    if (run({"ntfs-3g", "-o", "big_writes", image, folder}) != 0) ::_exit(3);
    std::vector<char> chunk(1 << 20, 'x');
    auto start = Clock::now();
    // The clock covers creating the file, writing, fsync and close, the same steps that are timed
    // through the share, so cached data that is not yet flushed does not flatter this side.
    int fd = ::open((folder + "/direct.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Only whole 1 MiB chunks are written. The count comes out exact because main passes a
    // multiple of 1 MiB: 256 MiB takes 256 writes.
    for (uint64_t done = 0; done < bytes; done += chunk.size()) {
      if (::write(fd, chunk.data(), chunk.size()) != ssize_t(chunk.size())) ::_exit(4);
    }
    ::fsync(fd);
    ::close(fd);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    [[maybe_unused]] auto n = ::write(pipefd[1], &seconds, sizeof seconds);
    ::umount2(folder.c_str(), 0);
    ::_exit(0);
  }
  ::close(pipefd[1]);
  double seconds = -1;
  // With the parent's write end closed, a child that exits early gives end of file here instead of
  // blocking the read. Then seconds stays -1, which main reports as a failed write.
  [[maybe_unused]] auto n = ::read(pipefd[0], &seconds, sizeof seconds);
  ::close(pipefd[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  std::this_thread::sleep_for(std::chrono::seconds(1));  // ntfs-3g ends after the unmount
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
  const uint64_t bytes = mib << 20;
  char tmpl[] = "/tmp/bench_nfs_write-XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl, root = dir + "/machine", image = dir + "/disk.img", volume = dir + "/ntfs.img";
  ::setenv("MACSIM_ROOT", root.c_str(), 1);
  ::setenv("VOLCRAFT_TOOLS_DIR", VC_MACSIM_BIN_DIR, 1);
  ::setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
  // Root's own state (the NFS app's logs and share file) in the bench's folder too.
  const std::string state = dir + "/root-state";
  ::mkdir(state.c_str(), 0700);
  ::setenv("VOLCRAFT_ROOT_STATE", state.c_str(), 1);
  // 256 MiB beyond the payload leaves room for NTFS's own structures. The default run thus gets a
  // 512 MiB volume.
  const uint64_t volumeBytes = bytes + (256u << 20);
  // The file system is made in a file of its own and then copied into the partition. Sector 2048
  // of 512 bytes is 1 MiB, which matches seek=1 with 1 MiB blocks. The image is 2 MiB larger than
  // the volume, for the space before the partition and the backup GPT at the end, and notrunc
  // keeps that tail. The first step that fails ends the chain.
  if (run({std::string(VC_BIN_DIR) + "/macsim", "init"}) != 0 ||
      run({"truncate", "-s", std::to_string(volumeBytes), volume}) != 0 ||
      run({"mkntfs", "-F", "-Q", "-q", volume}) != 0 ||
      run({"truncate", "-s", std::to_string(volumeBytes + (2u << 20)), image}) != 0 ||
      run({"sgdisk", "-n", "1:2048:+" + std::to_string(volumeBytes / 1024) + "K", "-t", "1:0700", image}) != 0 ||
      run({"dd", "if=" + volume, "of=" + image, "bs=1M", "seek=1", "conv=notrunc,sparse", "status=none"}) != 0 ||
      run({std::string(VC_BIN_DIR) + "/macsim", "attach", image}) != 0) {
    return 1;
  }
  ::mkdir((dir + "/direct").c_str(), 0755);
  // This writes to the separate volume file after its copy was taken, so the partition served
  // later still holds an empty file system and both writes start alike.
  double directSeconds = direct(volume, dir + "/direct", bytes);

  NTFSServer server(std::string(VC_BIN_DIR) + "/NFSServer");
  const std::string logs = dir + "/logs";
  if (server.start(logs, 2) != 0) return 1;
  // The names disk0 and disk0s1 rely on the image being the first disk attached to the machine
  // that init has just made.
  MountResult r = server.mount("disk0s1", "Bench", "Bench", "disk0", nullptr);
  if (r.code != 0) {
    std::fprintf(stderr, "mount failed: %d\n", r.code);
    std::ifstream log(vctest::NfsShare::logFolder() + "/qmx_nfs_disk0s1.log");
    std::fprintf(stderr, "%s", std::string(std::istreambuf_iterator<char>(log), {}).c_str());
    return 1;
  }
  auto share = vctest::NfsShare::find("disk0s1");
  auto start = Clock::now();
  // Without a share the client is never called and ok is false. A short write, or a failed fsync
  // or close, also makes the callback return false.
  bool ok = share && share->client([&](nfs_context* nfs) {
    nfsfh* fh = nullptr;
    if (nfs_create(nfs, "/share.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644, &fh) != 0) return false;
    std::vector<char> chunk(1 << 20, 'y');
    for (uint64_t done = 0; done < bytes; done += chunk.size()) {
      if (nfs_pwrite(nfs, fh, done, chunk.size(), chunk.data()) != int(chunk.size())) return false;
    }
    return nfs_fsync(nfs, fh) == 0 && nfs_close(nfs, fh) == 0;
  }, 1200);
  double shareSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Until the NFS app has written everything back and let the volume go.
  auto released = Clock::now();
  server.umount("disk0s1");
  // Signal 0 delivers nothing and only tests whether the process still exists. At most 6000 waits
  // of 10 ms are made, so about 60 s, and the release time is only as fine as one such wait.
  for (int i = 0; i < 6000 && share && ::kill(share->pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  double releaseSeconds = std::chrono::duration<double>(Clock::now() - released).count();
  server.stop();
  // This check comes after the unmount and stop, so a failed write still releases the share first.
  // It also keeps zero or -1 out of the divisions below.
  if (!ok || directSeconds <= 0) {
    std::fprintf(stderr, "write failed\n");
    return 1;
  }
  std::printf("sequential write of %llu MiB\n", (unsigned long long)mib);
  std::printf("  ntfs-3g directly: %.2f s (%.1f MiB/s)\n", directSeconds, double(mib) / directSeconds);
  std::printf("  through the share: %.2f s (%.1f MiB/s)\n", shareSeconds, double(mib) / shareSeconds);
  // Above 1 the share is slower: 2 s directly and 5 s through the share print 2.50.
  std::printf("  ratio share/direct: %.2f\n", shareSeconds / directSeconds);
  std::printf("  share let go after the unmount: %.2f s\n", releaseSeconds);
  run({"rm", "-rf", dir});
  return 0;
}
