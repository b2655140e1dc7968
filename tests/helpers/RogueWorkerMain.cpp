// macsim-rogue-worker: a worker of macsim's root side that speaks to root's
// monitor itself, as a user who took the worker over could (the worker is
// the user's process). It is raised like a macsim tool
// ("--machine DIR [call TOOL ARG… --] ACTION …", with PKEXEC_UID), so root
// opens the user's devices and starts the real monitor for the call TOOL
// ARG… (by default "installer -pkg Package.pkg -target / -pkgDigest
// Package.pkg=0…0": one package to record, whose digest nothing has); the
// dropped worker then does ACTION:
//
//   frame KIND PART…   one request of that kind, its parts as given; prints
//                      each part of the answer on a line, or "no answer"
//   passing PATH KIND PART…  the same, with PATH (opened by the worker, the
//                      user) riding along as a descriptor; prints "refused
//                      by the kernel" when the kernel would not send it
//   flood KIND BYTES   one request whose single part claims BYTES and sends
//                      them; prints "taken N" (bytes the monitor read before
//                      it hung up) and "monitor-peak-kib K" (its memory, the
//                      most seen while the monitor was there)
//   stream SIZE SENT [KIND PART…]  a request (by default record-package of
//                      SIZE bytes) whose bytes, once root says go ("go" is
//                      printed), are SENT bytes of 'x' (fewer, or more, than
//                      it counted); prints the answer, then "monitor-cpu-ms
//                      M" (the processor time root's monitor has used)
//   descriptors KIND PART…  one request of that kind with two descriptors
//                      in one message (the write ends of two pipes); prints
//                      the answer, then "held N": how many of them someone
//                      still holds open
//   file PATH [KIND PART…]  the same as stream with PATH's bytes (read by the
//                      worker, the user), by default a record-package
//   keep FILE NUMBER   a child of the worker's keeps every descriptor the
//                      worker has, and the worker ends (so does root's
//                      session); once FILE appears, the child reads and
//                      writes the first bytes through each block device it
//                      holds and asks the channel to read device NUMBER,
//                      and writes "held B read R wrote W answered A" to
//                      FILE.out (block devices held, bytes read and written
//                      through them, answers from root)
//   cpu                "monitor-cpu-ms M": the processor time root's monitor
//                      has used, with the tools it ran
//   spliced KIND PART…  a child of the worker's blocks in splice() from an
//                      idle socket into a pipe (holding the pipe's lock);
//                      the worker sends a request of that kind with the
//                      pipe's read end riding along and prints "sent", or
//                      "refused by the kernel"; the child goes on once the
//                      file "<machine>/let-go" appears (two minutes at most)
//   buffers            "channel-buffers S R": the send and receive buffers
//                      of the worker's end of the channel, as root set them
//   unread COUNT KIND PART…  COUNT requests of that kind, their answers never
//                      read
//   wait FILE          nothing until FILE appears (a minute at most)
//   filled BYTES       nothing until answers of BYTES wait unread in the
//                      channel (half a minute at most): root's monitor then
//                      waits for room to send the next
//   ACTION… then ACTION…  one after the other on the one channel
//   again COUNT ACTION…  ACTION COUNT times in a row on the one channel
//                      (a file is read afresh each time)
//   monitor            "monitor-pid N": root's monitor's pid
//   ids                the worker's own group ids, the "Gid:" and "Groups:"
//                      lines of its /proc/self/status
//   stopped ACTION…    a child of the worker's, which kept the channel, does
//                      ACTION once the worker stopped itself (SIGSTOP); it
//                      then lets the worker go on
//   late SECONDS ACTION…  ACTION after SECONDS
//
// Built for the tests only, never installed or raised by the launcher. Like
// macsim, it also is the starter of the tools root's monitor runs; each tool
// it starts first writes "tool-cpu-limit N" (or "unlimited") on its standard
// error: the processor limit it runs with.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/MonitorChannel.h"
#include "core/RootSide.h"
#include "image/HostTools.h"
#include "model/MachineStore.h"

namespace {

// Root's monitor: the worker's parent.
pid_t monitorPid = -1;

// The monitor's end: the one socket a worker holds.
int channel() {
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::atoi(e.path().filename().c_str());
    struct stat st {};
    if (fd > 2 && ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode)) return fd;
  }
  return -1;
}

bool put(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool get(int fd, void* data, size_t n) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    const ssize_t r = ::read(fd, p, n);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// The answer to a request sent, each part on a line.
int answer(int fd, bool sent) {
  uint32_t answered = 0, replies = 0;
  if (!sent || !get(fd, &answered, 4) || !get(fd, &replies, 4) || replies > 16) {
    std::puts("no answer");
    return 0;
  }
  for (uint32_t i = 0; i < replies; ++i) {
    uint64_t size = 0;
    if (!get(fd, &size, 8) || size > (64u << 20)) return std::puts("no answer"), 0;
    std::string p(size, '\0');
    if (!get(fd, p.data(), p.size())) return std::puts("no answer"), 0;
    std::printf("%s\n", p.c_str());
  }
  return 0;
}

// A frame's bytes: its kind, its count of parts, each part with its length.
std::string frameBytes(uint32_t kind, const std::vector<std::string>& parts) {
  std::string bytes;
  const uint32_t count = static_cast<uint32_t>(parts.size());
  bytes.append(reinterpret_cast<const char*>(&kind), 4).append(reinterpret_cast<const char*>(&count), 4);
  for (const std::string& part : parts) {
    const uint64_t size = part.size();
    bytes.append(reinterpret_cast<const char*>(&size), 8).append(part);
  }
  return bytes;
}

bool sendFrame(int fd, uint32_t kind, const std::vector<std::string>& parts) {
  const std::string bytes = frameBytes(kind, parts);
  return put(fd, bytes.data(), bytes.size());
}

int frame(int fd, uint32_t kind, const std::vector<std::string>& parts) { return answer(fd, sendFrame(fd, kind, parts)); }

// One frame with `files` riding along in one message (SCM_RIGHTS); false
// when the kernel refused to send it.
bool sendWith(int fd, const std::vector<int>& files, uint32_t kind, const std::vector<std::string>& parts) {
  std::string bytes = frameBytes(kind, parts);
  std::vector<char> space(CMSG_SPACE(files.size() * sizeof(int)));
  iovec io{bytes.data(), bytes.size()};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  msg.msg_control = space.data();
  msg.msg_controllen = space.size();
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(files.size() * sizeof(int));
  std::memcpy(CMSG_DATA(c), files.data(), files.size() * sizeof(int));
  return ::sendmsg(fd, &msg, MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

int passing(int fd, const std::string& path, uint32_t kind, const std::vector<std::string>& parts) {
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return std::perror(path.c_str()), 1;
  if (!sendWith(fd, {file}, kind, parts)) return std::puts("refused by the kernel"), 0;
  return answer(fd, true);
}

long peakKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

int flood(int fd, uint32_t kind, uint64_t bytes) {
  const uint32_t count = 1;
  uint64_t taken = 0;
  // The monitor's memory is looked at all along: it ends as soon as it refused.
  long peak = peakKib(monitorPid);
  if (put(fd, &kind, 4) && put(fd, &count, 4) && put(fd, &bytes, 8)) {
    const std::string chunk(1 << 20, 'x');
    while (taken < bytes && put(fd, chunk.data(), std::min<uint64_t>(chunk.size(), bytes - taken))) {
      taken += std::min<uint64_t>(chunk.size(), bytes - taken);
      peak = std::max(peak, peakKib(monitorPid));
    }
  }
  // Let the monitor read what it will before its memory is looked at.
  ::shutdown(fd, SHUT_WR);
  char c;
  while (::read(fd, &c, 1) > 0) {
  }
  peak = std::max(peak, peakKib(monitorPid));
  std::printf("taken %llu\nmonitor-peak-kib %ld\n", static_cast<unsigned long long>(taken), peak);
  return 0;
}

// The processor time root's monitor has used, with the tools it ran.
long monitorCpuMs() {
  std::ifstream stat("/proc/" + std::to_string(monitorPid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  std::istringstream fields(text.substr(std::min(text.rfind(')') + 1, text.size())));
  std::vector<std::string> all{std::istream_iterator<std::string>(fields), {}};
  if (all.size() < 15) return -1;
  // After the name: state is the first field, utime the 12th, stime the
  // 13th, then those of the children it waited for (the tools it ran).
  const long ticks = std::atol(all[11].c_str()) + std::atol(all[12].c_str()) + std::atol(all[13].c_str()) +
                     std::atol(all[14].c_str());
  return ticks * 1000 / ::sysconf(_SC_CLK_TCK);
}


// A request; once root says go, `sent` bytes from `next` in kData frames;
// then the answer and root's processor time.
int streamed(int fd, uint64_t sent, const std::function<std::string(size_t)>& next, uint32_t kind,
             const std::vector<std::string>& parts) {
  uint32_t answered = 0, replies = 0;
  bool ok = sendFrame(fd, kind, parts);
  pollfd p{fd, POLLIN, 0};
  ::poll(&p, 1, 120000);
  if (ok && (p.revents & POLLIN) && get(fd, &answered, 4) && get(fd, &replies, 4) &&
      answered == macsim::MonitorChannel::kGo && replies == 0) {
    std::puts("go");
    for (uint64_t done = 0; ok && done < sent;) {
      const std::string piece = next(static_cast<size_t>(std::min<uint64_t>(sent - done, 1 << 20)));
      ok = !piece.empty() && sendFrame(fd, macsim::MonitorChannel::kData, {piece});
      done += piece.size();
    }
    ::poll(&p, 1, 120000);
    if (!(p.revents & POLLIN)) std::puts("no answer in time");
    else answer(fd, ok);
  } else if (ok && answered != 0) {
    // A refusal: its parts follow.
    for (uint32_t i = 0; i < replies && i < 16; ++i) {
      uint64_t size = 0;
      if (!get(fd, &size, 8) || size > (64u << 20)) break;
      std::string part(size, '\0');
      if (!get(fd, part.data(), part.size())) break;
      std::printf("%s\n", part.c_str());
    }
  } else {
    std::puts("no answer");
  }
  std::printf("monitor-cpu-ms %ld\n", monitorCpuMs());
  return 0;
}

int stream(int fd, uint64_t size, uint64_t sent, uint32_t kind, std::vector<std::string> parts) {
  if (kind == macsim::MonitorChannel::kRecordPackage && parts.empty()) parts = {std::to_string(size)};
  return streamed(fd, sent, [](size_t n) { return std::string(n, 'x'); }, kind, parts);
}

int fileBytes(int fd, const std::string& path, uint32_t kind, std::vector<std::string> parts) {
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (file < 0 || ::fstat(file, &st) != 0) return std::perror(path.c_str()), 1;
  if (kind == macsim::MonitorChannel::kRecordPackage && parts.empty()) parts = {std::to_string(st.st_size)};
  return streamed(fd, static_cast<uint64_t>(st.st_size), [file](size_t n) {
    std::string piece(n, '\0');
    const ssize_t got = ::read(file, piece.data(), n);
    piece.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return piece;
  }, kind, parts);
}

// What a child that kept the worker's descriptors gets of device `number`
// once FILE appears (see "keep").
std::string whatTheChildGets(int channel, const std::string& number) {
  int held = 0;
  ssize_t read = 0, written = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::atoi(e.path().filename().c_str());
    struct stat st {};
    if (fd < 3 || ::fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode)) continue;
    ++held;
    char bytes[4096];
    read += std::max<ssize_t>(0, ::pread(fd, bytes, sizeof bytes, 0));
    written += std::max<ssize_t>(0, ::pwrite(fd, "TAKEN", 5, 0));
  }
  const uint32_t kind = macsim::MonitorChannel::kRead, count = 3;
  bool answered = false;
  if (channel >= 0 && put(channel, &kind, 4) && put(channel, &count, 4)) {
    for (const std::string& part : {number, std::string("0"), std::string("4096")}) {
      const uint64_t size = part.size();
      put(channel, &size, 8);
      put(channel, part.data(), part.size());
    }
    pollfd p{channel, POLLIN, 0};
    char c;
    answered = ::poll(&p, 1, 2000) == 1 && ::read(channel, &c, 1) == 1;
  }
  return "held " + std::to_string(held) + " read " + std::to_string(read) + " wrote " + std::to_string(written) +
         " answered " + std::to_string(answered ? 1 : 0);
}

int keep(int fd, const std::string& file, const std::string& number) {
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child < 0) return std::perror("fork"), 1;
  if (child > 0) return 0;  // the worker ends, and with it root's session
  ::setsid();
  const int null = ::open("/dev/null", O_RDWR);
  ::dup2(null, 1);
  ::dup2(null, 2);
  for (int i = 0; i < 60000 && ::access(file.c_str(), F_OK) != 0; ++i) ::usleep(1000);
  const std::string report = whatTheChildGets(fd, number);
  std::ofstream(file + ".out") << report;
  ::_exit(0);
}

int spliced(int fd, uint32_t kind, const std::vector<std::string>& parts) {
  int pipeEnds[2], idle[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, idle) != 0) {
    return std::perror("pipe"), 1;
  }
  std::fflush(stdout);
  const std::string letGo = macsim::MachineStore::defaultRoot() + "/let-go";
  if (::fork() == 0) {
    // Asleep in splice() with the pipe's lock held, until the socket has a
    // byte; it holds the pipe's write end alone.
    ::setsid();
    ::close(fd);
    ::close(pipeEnds[0]);
    if (::fork() == 0) {
      ::close(idle[0]);
      for (int i = 0; i < 120000 && ::access(letGo.c_str(), F_OK) != 0; ++i) ::usleep(1000);
      ::send(idle[1], "x", 1, MSG_NOSIGNAL);
      ::_exit(0);
    }
    ::close(idle[1]);
    ::splice(idle[0], nullptr, pipeEnds[1], nullptr, 4096, 0);
    ::_exit(0);
  }
  ::close(idle[0]);
  ::close(idle[1]);
  ::close(pipeEnds[1]);
  ::usleep(300000);  // the child is asleep in splice() by now
  const bool sent = sendWith(fd, {pipeEnds[0]}, kind, parts);
  // Sent, the descriptor's last close is the receiver's; refused, it is
  // left with a process that closes it once the splice ended.
  if (!sent && ::fork() == 0) {
    ::close(fd);
    for (int i = 0; i < 120000 && ::access(letGo.c_str(), F_OK) != 0; ++i) ::usleep(1000);
    ::usleep(200000);
    ::_exit(0);
  }
  ::close(pipeEnds[0]);
  std::puts(sent ? "sent" : "refused by the kernel");
  return 0;
}

int buffers(int fd) {
  int sent = 0, received = 0;
  socklen_t size = sizeof sent;
  ::getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sent, &size);
  size = sizeof received;
  ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &received, &size);
  return std::printf("channel-buffers %d %d\n", sent, received) < 0;
}

int unread(int fd, long count, uint32_t kind, const std::vector<std::string>& parts) {
  for (long i = 0; i < count; ++i) {
    if (!sendFrame(fd, kind, parts)) return std::puts("not sent"), 0;
  }
  return 0;
}

int filled(int fd, uint64_t bytes) {
  int waiting = 0;
  for (int i = 0; i < 30000 && ::ioctl(fd, FIONREAD, &waiting) == 0 && static_cast<uint64_t>(waiting) < bytes; ++i) {
    ::usleep(1000);
  }
  return 0;
}

int waitFor(const std::string& file) {
  for (int i = 0; i < 60000 && ::access(file.c_str(), F_OK) != 0; ++i) ::usleep(1000);
  return 0;
}

int descriptors(int fd, uint32_t kind, const std::vector<std::string>& parts) {
  int a[2], b[2];
  if (::pipe2(a, O_CLOEXEC) != 0 || ::pipe2(b, O_CLOEXEC) != 0) return std::perror("pipe"), 1;
  // Both in one SCM_RIGHTS message.
  const bool sent = sendWith(fd, {a[1], b[1]}, kind, parts);
  ::close(a[1]);
  ::close(b[1]);
  answer(fd, sent);
  // A pipe whose write end nobody holds reads as hung up.
  int held = 0;
  for (int readEnd : {a[0], b[0]}) {
    pollfd p{readEnd, POLLIN, 0};
    held += ::poll(&p, 1, 0) == 0 || !(p.revents & POLLHUP);
  }
  std::printf("held %d\n", held);
  return 0;
}

int ids() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Gid:", 0) == 0 || line.rfind("Groups:", 0) == 0) std::printf("%s\n", line.c_str());
  }
  return 0;
}

// A process's state letter, from its stat file.
char stateOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : 0;
}

int act(int fd, const std::vector<std::string>& args);

int stopped(int fd, const std::vector<std::string>& action) {
  std::fflush(stdout);
  const pid_t worker = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) return std::perror("fork"), 1;
  if (child == 0) {
    while (stateOf(worker) != 'T') ::usleep(1000);
    std::printf("worker stopped\n");
    const int status = act(fd, action);
    std::fflush(stdout);
    ::kill(worker, SIGCONT);
    ::_exit(status);
  }
  ::close(fd);  // the child alone holds the channel now
  ::raise(SIGSTOP);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int act(int fd, const std::vector<std::string>& args) {
  if (const auto then = std::find(args.begin(), args.end(), "then"); then != args.end()) {
    const int status = act(fd, std::vector<std::string>(args.begin(), then));
    return status != 0 ? status : act(fd, std::vector<std::string>(then + 1, args.end()));
  }
  if (args.empty()) return 64;
  if (args[0] == "ids") return ids();
  if (args[0] == "cpu") return std::printf("monitor-cpu-ms %ld\n", monitorCpuMs()) < 0;
  if (args[0] == "monitor") return std::printf("monitor-pid %d\n", static_cast<int>(monitorPid)) < 0;
  if (args[0] == "keep" && args.size() == 3) return keep(fd, args[1], args[2]);
  if (args[0] == "again" && args.size() > 2) {
    const long count = std::strtol(args[1].c_str(), nullptr, 10);
    int status = 0;
    for (long i = 0; i < count && status == 0; ++i) status = act(fd, std::vector<std::string>(args.begin() + 2, args.end()));
    return status;
  }
  if (args[0] == "stopped") return stopped(fd, std::vector<std::string>(args.begin() + 1, args.end()));
  if (args[0] == "wait" && args.size() == 2) return waitFor(args[1]);
  if (args[0] == "filled" && args.size() == 2) return filled(fd, std::strtoull(args[1].c_str(), nullptr, 10));
  if (args[0] == "buffers") return buffers(fd);
  if (args[0] == "spliced" && args.size() > 1) {
    return spliced(fd, static_cast<uint32_t>(std::strtoul(args[1].c_str(), nullptr, 10)),
                   std::vector<std::string>(args.begin() + 2, args.end()));
  }
  if (args[0] == "unread" && args.size() > 3) {
    return unread(fd, std::strtol(args[1].c_str(), nullptr, 10), static_cast<uint32_t>(std::strtoul(args[2].c_str(), nullptr, 10)),
                  std::vector<std::string>(args.begin() + 3, args.end()));
  }
  if (args[0] == "late" && args.size() > 2) {
    ::sleep(static_cast<unsigned>(std::strtoul(args[1].c_str(), nullptr, 10)));
    return act(fd, std::vector<std::string>(args.begin() + 2, args.end()));
  }
  if (args.size() < 2) return 64;
  if (args[0] == "passing" && args.size() >= 3) {
    const uint32_t kind = static_cast<uint32_t>(std::strtoul(args[2].c_str(), nullptr, 10));
    return passing(fd, args[1], kind, std::vector<std::string>(args.begin() + 3, args.end()));
  }
  if (args[0] == "file") {
    const uint32_t request = args.size() > 2 ? static_cast<uint32_t>(std::strtoul(args[2].c_str(), nullptr, 10))
                                             : macsim::MonitorChannel::kRecordPackage;
    return fileBytes(fd, args[1], request, std::vector<std::string>(args.begin() + std::min<size_t>(args.size(), 3), args.end()));
  }
  const uint32_t kind = static_cast<uint32_t>(std::strtoul(args[1].c_str(), nullptr, 10));
  if (args[0] == "flood" && args.size() == 3) return flood(fd, kind, std::strtoull(args[2].c_str(), nullptr, 10));
  if (args[0] == "stream" && args.size() >= 3) {
    const uint32_t request = args.size() > 3 ? static_cast<uint32_t>(std::strtoul(args[3].c_str(), nullptr, 10))
                                             : macsim::MonitorChannel::kRecordPackage;
    return stream(fd, std::strtoull(args[1].c_str(), nullptr, 10), std::strtoull(args[2].c_str(), nullptr, 10), request,
                  std::vector<std::string>(args.begin() + std::min<size_t>(args.size(), 4), args.end()));
  }
  if (args[0] == "descriptors") return descriptors(fd, kind, std::vector<std::string>(args.begin() + 2, args.end()));
  if (args[0] == "frame") return frame(fd, kind, std::vector<std::string>(args.begin() + 2, args.end()));
  std::fprintf(stderr, "macsim-rogue-worker: unknown action %s\n", args[0].c_str());
  return 64;
}

}  // namespace

// The tool's start as macsim makes it, with this program put before the
// tool to tell the limit it got ("--report-cpu-limit PROGRAM ARG…").
int startTool(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  const bool limited = argc > 3 && std::string(argv[3]) == macsim::HostTools::kCpuLimit;
  static char self[] = "/proc/self/exe", report[] = "--report-cpu-limit";
  args.insert(args.begin() + (limited ? 5 : 3), {self, report});
  args.push_back(nullptr);
  return macsim::HostTools::execTiedToParent(static_cast<int>(args.size()) - 1, args.data());
}

int reportCpuLimit(char** argv) {
  rlimit cpu{};
  ::getrlimit(RLIMIT_CPU, &cpu);
  if (cpu.rlim_cur == RLIM_INFINITY) std::fprintf(stderr, "tool-cpu-limit unlimited\n");
  else std::fprintf(stderr, "tool-cpu-limit %llu\n", static_cast<unsigned long long>(cpu.rlim_cur));
  ::execv(argv[2], argv + 2);
  return 127;
}

int main(int argc, char** argv) {
  // Root's monitor starts its tools through this very program, as macsim does.
  if (argc > 1 && std::string(argv[1]) == macsim::HostTools::kTiedExec) return startTool(argc, argv);
  if (argc > 2 && std::string(argv[1]) == "--report-cpu-limit") return reportCpuLimit(argv);
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string why;
  if (args.empty() || args[0] != "--machine" || !macsim::RootSide::take(args, &why)) {
    std::fprintf(stderr, "macsim-rogue-worker: %s\n", why.c_str());
    return 77;
  }
  // The call root received: the user chose it (by default an installer
  // call that names a package's digest, so the monitor reads a package).
  std::vector<std::string> call = {"installer", "-pkg", "Package.pkg", "-target", "/", "-pkgDigest",
                                   "Package.pkg=" + std::string(64, '0')};
  if (!args.empty() && args[0] == "call") {
    const auto end = std::find(args.begin(), args.end(), "--");
    if (end == args.end() || end - args.begin() < 2) {
      std::fprintf(stderr, "macsim-rogue-worker: call TOOL ARG… --\n");
      return 64;
    }
    call.assign(args.begin() + 1, end);
    args.erase(args.begin(), end + 1);
  }
  macsim::RootSide::setCall(call.front(), std::vector<std::string>(call.begin() + 1, call.end()));
  if (!macsim::RootSide::enter(macsim::MachineStore::defaultRoot(), false, &why)) {
    std::fprintf(stderr, "macsim-rogue-worker: %s\n", why.c_str());
    return 77;
  }
  const int fd = channel();
  monitorPid = macsim::RootSide::monitorPid();
  if (!macsim::RootSide::actingFor() || fd < 0 || args.empty()) {
    std::fprintf(stderr, "macsim-rogue-worker: not a worker of root's\n");
    return 78;
  }
  return act(fd, args);
}
