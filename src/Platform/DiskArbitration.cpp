/*
 * Carries questions about disks between processes over Unix sockets kept in one folder. On the
 * listening side, start() binds a socket and launches a thread that takes one connection at a
 * time, hands the question to the handler and writes back one line. On the asking side, askAll
 * lists the sockets and puts the question to them one after another, stopping at the first dissent
 * for a mount or an eject. Both sides share the socket names, the event letters and the line
 * format, so a change to one of these has to be made on both.
 */
#include "Platform/DiskArbitration.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/Paths.h"

namespace vc {
namespace {

using Clock = std::chrono::steady_clock;
// Applied separately to reading the question and to sending the reply. The session serves one
// connection at a time, so a peer that connects and says nothing holds up the others for this
// long.
constexpr auto kQuestionLimit = std::chrono::seconds(5);
// Leaves room for the longest lines either side writes: a question is at most 258 bytes (letter,
// space, 255-byte name, newline), and an answer at most 524 (ten digits, space, 512 bytes of text,
// newline).
constexpr size_t kLineLimit = 1024;
constexpr const char* kPrefix = "session-";
constexpr const char* kSuffix = ".sock";

// Spaces and control characters are refused because the name travels inside a one-line message.
// The unsigned loop variable lets bytes above 0x7f pass; as negative chars they would fall under
// the 0x20 test.
bool validName(const std::string& name) {
  if (name.empty() || name.size() > 255) return false;
  for (unsigned char c : name) {
    if (c <= 0x20 || c == 0x7f || c == '/') return false;
  }
  return true;
}

bool sendAll(int fd, const std::string& text, Clock::time_point end) {
  size_t done = 0;
  while (done < text.size()) {
    // MSG_NOSIGNAL turns a peer that hung up into an error instead of a SIGPIPE that could end the
    // process. MSG_DONTWAIT makes a full buffer return at once, so that the wait happens in
    // poll(), where the deadline holds.
    ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      pollfd p{fd, POLLOUT, 0};
      // The sign is tested first because a negative timeout would make poll() wait forever.
      if (left <= 0 || ::poll(&p, 1, int(left)) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

// One line without its "\n"; none when the peer closed, sent too much or
// took longer than `end`.
std::optional<std::string> readLine(int fd, Clock::time_point end) {
  std::string line;
  for (;;) {
    // Worked out afresh on each round from a fixed end, so a peer that sends one byte at a time
    // gains no extra time.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0) return std::nullopt;
    int r = ::poll(&p, 1, int(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return std::nullopt;
    char buffer[256];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return std::nullopt;
    line.append(buffer, size_t(n));
    // Bytes after the newline are dropped, which is fine as a connection carries one line each
    // way.
    if (auto nl = line.find('\n'); nl != std::string::npos) return line.substr(0, nl);
    if (line.size() > kLineLimit) return std::nullopt;
  }
}

bool peerTrusted(int fd) {
  ucred peer{};
  socklen_t len = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0) return false;
  return peer.uid == ::getuid() || peer.uid == 0;
}

char kindLetter(DiskArbitrationSession::Event e) {
  switch (e) {
    case DiskArbitrationSession::Event::Mount: return 'M';
    case DiskArbitrationSession::Event::Eject: return 'E';
    case DiskArbitrationSession::Event::Disappeared: return 'D';
  }
  return '?';
}

// A newline inside the text would end the answer early for readLine. "Busy\nTry later" goes out as
// "Busy Try later".
std::string oneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text.substr(0, 512);
}

// Collects the paths before anything is asked, since ask() may delete files from the folder. They
// come in directory order, so which dissent is met first isn't fixed. A folder that can't be
// opened counts as having no sessions.
std::vector<std::string> sessions(const std::string& folder) {
  std::vector<std::string> paths;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return paths;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name.rfind(kPrefix, 0) == 0 && name.size() > std::strlen(kSuffix) &&
        name.compare(name.size() - std::strlen(kSuffix), std::string::npos, kSuffix) == 0) {
      paths.push_back(folder + "/" + name);
    }
  }
  ::closedir(dir);
  return paths;
}

// The answer of one session: approved (none), a dissent, or no session there.
std::optional<DiskDissent> ask(const std::string& path, DiskArbitrationSession::Event kind, const std::string& name,
                               std::chrono::milliseconds limit, bool* asked) {
  *asked = false;
  UniqueFd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // start() refuses a path this long as well, so it never leaves a session listening at one.
  if (!s || path.size() >= sizeof addr.sun_path) return std::nullopt;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  if (::connect(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    // Nobody listens any more: the program that registered has ended.
    if (errno == ECONNREFUSED) ::unlink(path.c_str());
    return std::nullopt;
  }
  *asked = true;
  // Once connected, a failure counts as a no; before that, it counted as nobody to ask.
  const DiskDissent silent{0xF8DA0008, "The program registered for disk arbitration did not answer."};
  // One deadline covers both sending the question and waiting for the answer.
  auto end = Clock::now() + limit;
  if (!sendAll(s.get(), std::string(1, kindLetter(kind)) + " " + name + "\n", end)) return silent;
  auto line = readLine(s.get(), end);
  if (!line) return silent;
  if (*line == "0") return std::nullopt;
  char* rest = nullptr;
  errno = 0;
  unsigned long status = std::strtoul(line->c_str(), &rest, 10);
  // "abc" has no digits, "0 Busy" has status 0 and "4294967296" doesn't fit 32 bits; each becomes
  // the silent dissent.
  if (errno != 0 || rest == line->c_str() || status == 0 || status > 0xFFFFFFFFul) return silent;
  DiskDissent d;
  d.status = uint32_t(status);
  // "4175036424 In use" gives status 0xF8DA0008 and the text "In use". Without a space after the
  // digits the status still stands, with empty text.
  d.text = *rest == ' ' ? std::string(rest + 1) : std::string();
  return d;
}

std::optional<DiskDissent> askAll(DiskArbitrationSession::Event kind, const std::string& name,
                                  const std::string& sessionFolder, std::chrono::milliseconds limit) {
  if (!validName(name)) return std::nullopt;
  const std::string dir = sessionFolder.empty() ? DiskArbitration::folder() : sessionFolder;
  // The limit applies to each session in turn, so with 60 seconds, three silent ones can hold up a
  // Disappeared notice for three minutes.
  for (const auto& path : sessions(dir)) {
    bool asked = false;
    auto dissent = ask(path, kind, name, limit, &asked);
    if (dissent && kind != DiskArbitrationSession::Event::Disappeared) return dissent;
  }
  return std::nullopt;
}

}  // namespace

std::string DiskArbitration::folder(const std::string& machineRoot) {
  return (machineRoot.empty() ? Paths::macsimRoot() : machineRoot) + "/.arbitration";
}

std::optional<DiskDissent> DiskArbitration::approveMount(const std::string& bsdName, const std::string& sessionFolder,
                                                         std::chrono::milliseconds limit) {
  return askAll(DiskArbitrationSession::Event::Mount, bsdName, sessionFolder, limit);
}

std::optional<DiskDissent> DiskArbitration::approveEject(const std::string& bsdName, const std::string& sessionFolder,
                                                         std::chrono::milliseconds limit) {
  return askAll(DiskArbitrationSession::Event::Eject, bsdName, sessionFolder, limit);
}

void DiskArbitration::disappeared(const std::string& bsdName, const std::string& sessionFolder,
                                  std::chrono::milliseconds limit) {
  askAll(DiskArbitrationSession::Event::Disappeared, bsdName, sessionFolder, limit);
}

// Destroying a thread that is still joinable ends the program, and run() uses this object's
// members until it is joined.
DiskArbitrationSession::~DiskArbitrationSession() { stop(); }

bool DiskArbitrationSession::start(Handler handler, const std::string& folder) {
  // A session that is already running keeps its first handler and folder; the new arguments are
  // ignored.
  if (thread_.joinable()) return true;
  static std::atomic<unsigned> counter{0};
  const std::string dir = folder.empty() ? DiskArbitration::folder() : folder;
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  // lstat doesn't follow links, so a symbolic link in the folder's place is refused.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (st.st_uid == ::getuid()) ::chmod(dir.c_str(), 0700);
  // The counter keeps sessions of one process apart, as in "session-812-0.sock" and
  // "session-812-1.sock". An ended process with the same pid may have left this name behind, and
  // bind() fails on an existing file, hence the unlink before it.
  path_ = dir + "/" + kPrefix + std::to_string(::getpid()) + "-" + std::to_string(counter++) + kSuffix;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path_.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path_.c_str(), path_.size() + 1);
  ::unlink(path_.c_str());
  listen_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  wake_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!listen_ || !wake_ || ::bind(listen_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    listen_.reset();
    return false;
  }
  ::chmod(path_.c_str(), 0600);
  if (::listen(listen_.get(), 16) != 0) {
    ::unlink(path_.c_str());
    listen_.reset();
    return false;
  }
  // Set before the thread starts, because run() reads the handler and both descriptors without a
  // lock.
  handler_ = std::move(handler);
  thread_ = std::thread([this] { run(); });
  return true;
}

// The eventfd stays readable until run() polls again, so the wake-up isn't lost while a question
// is being answered. The descriptors are closed only after the join, as the thread still uses
// them. A handler must not call this: the thread would be joining itself.
void DiskArbitrationSession::stop() {
  if (!thread_.joinable()) return;
  uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(wake_.get(), &one, sizeof one);
  thread_.join();
  ::unlink(path_.c_str());
  listen_.reset();
  wake_.reset();
}

void DiskArbitrationSession::run() {
  for (;;) {
    pollfd fds[2] = {{listen_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Looked at before the listening socket, so stopping wins over connections that are still
    // queued.
    if (fds[1].revents & POLLIN) return;
    UniqueFd conn(::accept4(listen_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!conn || !peerTrusted(conn.get())) continue;
    answer(conn.get());
  }
}

void DiskArbitrationSession::answer(int connection) {
  auto line = readLine(connection, Clock::now() + kQuestionLimit);
  // The shortest question has a letter, a space and a one-byte name. A malformed one is closed
  // without a reply, which ask() counts as a dissent.
  if (!line || line->size() < 3 || (*line)[1] != ' ') return;
  const std::string name = line->substr(2);
  if (!validName(name)) return;
  Event kind;
  switch ((*line)[0]) {
    case 'M': kind = Event::Mount; break;
    case 'E': kind = Event::Eject; break;
    case 'D': kind = Event::Disappeared; break;
    default: return;
  }
  std::optional<DiskDissent> dissent = handler_ ? handler_(kind, name) : std::nullopt;
  std::string reply = "0\n";
  if (dissent && kind != Event::Disappeared) {
    // Status 0 is replaced because ask() can't read it as a dissent with a text and would put its
    // own message in place of the handler's.
    reply = std::to_string(dissent->status == 0 ? 0xF8DA0008u : dissent->status) + " " + oneLine(dissent->text) + "\n";
  }
  // The time starts anew here, since the handler may have used up more than the first limit.
  sendAll(connection, reply, Clock::now() + kQuestionLimit);
}

}  // namespace vc
