// NFSServer: the NFS app of the NTFS write service. One instance serves one
// partition: it connects back to the NTFS server, takes the mount message,
// opens the partition's NTFS read-write with ntfs-3g (through a volume window
// that also decrypts BitLocker volumes), exports it with nfs-ganesha on the
// message's port, answers status requests, and takes everything down when
// the export is unmounted, the device is gone or the server goes away.
//
//   NFSServer <server number> <log level> <machine folder> [<server socket>]
// with the server's socket in $VC_NTFS_SERVER_SOCKET, or as the last
// argument when pkexec started it for a user (pkexec passes no variable on).
// It runs as root: it keeps nothing else of its environment, and takes the
// machine folder only when the user at the other end of the socket owns it;
// it opens that folder once and goes through the descriptor from then on
// (MachineFolder). A startup key comes as a path of that user's: only what
// the user may read of it is read (MessageCredential). Whatever runs as the
// user (that read, the folder's check, a new probe of a changed image) runs
// before the app enters its private mount and network namespaces.
// Its logs and share file go to root's own folder for that user
// (RootState::running), never to a folder the message names, within
// AppLogs' bounds. Root's folders (that one, the devices folder of the
// claims and holds, the user's records) are opened before the app enters
// its own mounts, whose private /run hides root's, and reached only
// through those descriptors from then on. For pkexec's user, that end must
// be that user's: a socket given as an argument must be a socket of theirs,
// named without a link, in a folder of theirs that nobody else may enter,
// and the user's own view of it is asked before root looks.
//
// Raised, it holds of root what a raised macsim call holds, and lets go
// the same way:
// - it keeps neither the terminal nor the streams it was started with: a
//   session of its own; a refusal before the server is reached is written
//   by a child with the caller's ids (CallerRefusal); then its streams lead
//   to /dev/null and its words go to its logs;
// - before anything else it takes one of the user's slots for served
//   partitions (SessionSlots), which ntfs-3g, the NFS server and rpcbind
//   inherit: the slot is free only once all of them ended; without one it
//   is refused at once, before the server's message;
// - a host device is held (DeviceHolds) from before the app opens it until
//   every descriptor of it is closed, on the device root's record names at
//   the app's first look, and opened only while the record still names it;
//   an administrator's detach tells the app to let it go: it unmounts
//   (ntfs-3g writes everything back first), closes the device, hangs up on
//   its server (which takes the export's mount off) and ends, within the
//   detach's bound;
// - a volume has one writer: the partition's bytes are claimed for this
//   app (WriteClaims), and refused when another app or the host has them;
// - nothing it starts outlives it: they live in its own PID namespace,
//   which ends with it (privnet::enter), but for the server of its volume
//   window (WindowServer), which serves each of the app's processes as it
//   ends, so that what ntfs-3g wrote reaches the partition however the app
//   ends, and ends with the app's mounts; and it does not outlive them:
//   once ntfs-3g, the NFS server, rpcbind or the window's server ended, as
//   it starts too, it lets go as a detach makes it, and no holder entry
//   names it once its last process is gone;
// - its mount namespace is a root of its own (PrivateMounts): the system
//   folders and the machine folder bound into a fresh tmpfs, the host's
//   mounts detached whole without a look at any, so that nothing anybody
//   mounts makes it refuse or wait, and a volume the host unmounts is let
//   go at once;
// - its server has kServerTime from the app's start to be reached and to
//   send the mount message, whatever the socket does;
// - each step that runs as the user has UserRights::kAnswerTime to answer.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CallerRefusal.h"
#include "Platform/DeviceHolds.h"
#include "Platform/FolderFd.h"
#include "Platform/HostAttachments.h"
#include "Platform/MachineFolder.h"
#include "Platform/RootState.h"
#include "Platform/SecretText.h"
#include "Platform/SessionSlots.h"
#include "Platform/UniqueFd.h"
#include "Platform/UserRights.h"

#include "mac_ntfs/app/NfsProtocol.h"
#include "mac_ntfs/nfsapp/AppLogs.h"
#include "mac_ntfs/nfsapp/MessageCredential.h"
#include "mac_ntfs/nfsapp/NfsExport.h"
#include "mac_ntfs/nfsapp/PrivateNetwork.h"
#include "mac_ntfs/nfsapp/ServedVolume.h"
#include "mac_ntfs/nfsapp/WindowServer.h"

namespace {

using namespace std::chrono_literals;

// The user pkexec acts for, or nobody.
std::optional<uid_t> pkexecUser() {
  const char* text = std::getenv("PKEXEC_UID");
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  const unsigned long uid = std::strtoul(text, &end, 10);
  if (*end != '\0' || uid >= UINT_MAX) return static_cast<uid_t>(-1);  // matches nobody's socket
  return static_cast<uid_t>(uid);
}

using Clock = std::chrono::steady_clock;

// How long the app gives its server to be reached and to send the mount
// message, from the app's start: a server answers at once, and a socket of
// the user's that never accepts (or a full backlog) keeps no app of root's.
constexpr auto kServerTime = 3s;

std::chrono::milliseconds leftUntil(Clock::time_point deadline) {
  return std::max(std::chrono::milliseconds(1), std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
}

// Connected to the socket at `path` by `deadline`, or -1. A stream socket's
// connect waits for room in the listener's backlog for as long as the
// socket's send timeout.
int connectToServer(const std::string& path, Clock::time_point deadline) {
  if (path.empty()) return -1;
  vc::UniqueFd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (!s || path.size() >= sizeof addr.sun_path) return -1;
  std::strcpy(addr.sun_path, path.c_str());
  const auto left = leftUntil(deadline);
  const timeval limit{static_cast<time_t>(left.count() / 1000), static_cast<suseconds_t>(left.count() % 1000 * 1000)};
  if (::setsockopt(s.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) return -1;
  const timeval none{};
  if (::connect(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::setsockopt(s.get(), SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none) != 0) {
    return -1;
  }
  return s.release();
}

// The socket `name` in `folder`, opened as a path (O_PATH): a socket of
// `user`'s in a folder of theirs that nobody else may enter, reached without
// a link anywhere on the way, its own name included; -1 otherwise.
int socketOf(const std::string& folder, const std::string& name, uid_t user) {
  const vc::FolderFd dir = vc::FolderFd::open(folder);
  struct stat st {};
  if (!dir || ::fstat(dir.get(), &st) != 0 || st.st_uid != user || (st.st_mode & (S_IRWXG | S_IRWXO))) return -1;
  const int socket = ::openat(dir.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (socket >= 0 && (::fstat(socket, &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != user)) {
    ::close(socket);
    return -1;
  }
  return socket;
}

// A socket named on the command line (socketOf). The user's own view is
// asked first, in every case: a child dropped to the user finds the socket,
// and only then does root open it the same way, take it when it is that
// very socket, and connect through its own descriptor, never by the name.
int connectToArgument(const std::string& path, uid_t user, Clock::time_point deadline) {
  const size_t slash = path.rfind('/');
  if (path.empty() || path.front() != '/' || slash == std::string::npos) return -1;
  const std::string folder = path.substr(0, slash), name = path.substr(slash + 1);
  if (folder.empty() || !vc::FolderFd::singleName(name)) return -1;
  std::optional<vc::UserRights::Identity> seen;
  if (::geteuid() != user) {
    seen = vc::UserRights::identityAs(user, [&] { return socketOf(folder, name, user); }, nullptr, nullptr,
                                      leftUntil(deadline));
    if (!seen) return -1;
  }
  const vc::UniqueFd socket(socketOf(folder, name, user));
  if (!socket.valid() || (seen && vc::UserRights::identityOf(socket.get()) != seen)) return -1;
  return connectToServer("/proc/self/fd/" + std::to_string(socket.get()), deadline);
}

// Standard error (this app's own lines and its messages' refusals) goes
// to the log `name` in `folder` from now on.
void logTo(const vc::FolderFd& folder, const std::string& name) {
  const int log = AppLogs::open(folder, name);
  if (log < 0) return;
  ::dup2(log, STDERR_FILENO);
  ::close(log);
}

// The process at the other end runs as `user`.
bool peerIs(int server, uid_t user) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return ::getsockopt(server, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == user;
}

bool reply(int server, int32_t type, const std::string& partition, int32_t code) {
  auto r = nfsproto::makeReply(type, partition, code);
  return nfsproto::writeAll(server, &r, sizeof r, 5s);
}

// Until the server's first word (its message, or its hang-up once it read
// an answer), at most until `deadline`. The server takes an answer only
// from an app that still runs when it looks at its peer.
void untilTheServerSpeaks(int server, Clock::time_point deadline) {
  pollfd p{server, POLLIN, 0};
  while (::poll(&p, 1, static_cast<int>(leftUntil(deadline).count())) < 0 && errno == EINTR) {
  }
}

// Why serving ended.
enum class Ended { unmounted, gone, detached, programEnded };

// Serves until the export is unmounted, the device is gone, the server left,
// a detach told the app to let the device go, or a program of the app's
// (ntfs-3g, the NFS server, rpcbind) ended: the app does not serve on
// without one.
Ended serve(int server, const std::string& partition, NfsExport& share, ServedVolume& volume) {
  bool seenMounted = false;
  for (;;) {
    pollfd p[2] = {{server, POLLIN, 0}, {volume.notice(), POLLIN, 0}};
    int r = ::poll(p, volume.notice() >= 0 ? 2 : 1, 250);
    if (volume.told()) return Ended::detached;
    if (volume.ntfsEnded() || share.serverEnded() || volume.windowEnded()) {
      std::fprintf(stderr, "NFSServer: %s ended while it served %s: let go\n",
                   volume.ntfsEnded()     ? "ntfs-3g"
                   : share.serverEnded() ? "the NFS server or rpcbind"
                                         : "the volume window's server",
                   partition.c_str());
      return Ended::programEnded;
    }
    if (r > 0 && p[0].revents) {
      int32_t type = 0;
      if (!nfsproto::readExact(server, &type, sizeof type, 5s)) return Ended::gone;
      if (type == nfsproto::kStatusRequest) {
        if (!reply(server, nfsproto::kStatusAnswer, partition, share.busy() ? 1 : 0)) return Ended::gone;
      } else if (type == nfsproto::kPartitionGone) {
        char rest[nfsproto::kPartitionGoneSize - 4];
        nfsproto::readExact(server, rest, sizeof rest, 5s);
        return Ended::gone;
      } else {
        return Ended::gone;  // not a message of ours: the peer is broken
      }
    }
    bool mounted = share.exportMounted();
    if (mounted) seenMounted = true;
    if ((seenMounted && !mounted) || (!mounted && share.exportUnmounted())) return Ended::unmounted;
  }
}

// Raised for a user: none of the streams it was given (the user's, which a
// process of theirs may keep a writer of root's asleep on) from now on;
// they lead to /dev/null.
void leaveTheCallersStreams() {
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  for (int fd = 0; fd < 3 && null >= 0; ++fd) ::dup2(null, fd);
  if (null > 2) ::close(null);
}

// One of `user`'s slots for served partitions, inherited by every program
// the app starts (no child dropped to the user keeps it); nothing, with
// `why`, when all are taken.
std::optional<vc::UniqueFd> servedPartitionSlot(uid_t user, std::string* why) {
  auto slot = vc::SessionSlots::take(user, vc::SessionSlots::Kind::servedPartition, why);
  if (slot) ::fcntl(slot->get(), F_SETFD, 0);
  return slot;
}

// Root's hold on the host device behind `window`, taken before the device
// is opened, on the device root's record names for `owner` there now; none
// for an image. Nothing (with `why`) when the record names none, or the hold
// cannot be had. ServedVolume opens the device only while the record still
// names that very device.
bool holdDevice(const vc::DeviceWindow& window, const vc::MachineFolder& machine,
                std::optional<ServedVolume::HeldDevice>& held, std::string* why) {
  if (!window.isBlockDevice) return true;
  auto device = machine.records() ? vc::HostAttachments::recordedAt(*machine.records(), window.backingPath) : std::nullopt;
  if (!device) {
    *why = window.backingPath + " is a host device that no administrator attached to this machine with macsim attach";
    return false;
  }
  auto hold = vc::DeviceHolds::Hold::take(device->rdev);
  if (!hold) {
    *why = "root cannot hold " + window.backingPath + " for this partition";
    return false;
  }
  held.emplace(ServedVolume::HeldDevice{std::move(*hold), std::move(*device)});
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const auto user = pkexecUser();
  // Raised: a session of its own, without the terminal it was started from;
  // what it says to the caller, a process with the caller's ids writes.
  const bool raised = user && ::geteuid() == 0;
  const std::optional<uid_t> caller = raised ? user : std::nullopt;
  if (raised) ::setsid();
  if (argc < 4) vc::CallerRefusal::exitWith("usage: NFSServer <server> <level> <machine folder> [<server socket>]\n", 64, caller);
  ::signal(SIGPIPE, SIG_IGN);
  // The cheap check before anything else: a user has so many served partitions at once.
  const uid_t asker = user ? *user : ::getuid();
  std::optional<vc::UniqueFd> slot;
  std::string noSlot;
  if (::geteuid() == 0 && asker != static_cast<uid_t>(-1)) slot = servedPartitionSlot(asker, &noSlot);
  const auto serverDeadline = Clock::now() + kServerTime;
  int server = -1;
  if (argc > 4) {
    server = connectToArgument(argv[4], asker, serverDeadline);
  } else {
    const char* socketPath = std::getenv(nfsproto::kSocketVariable);
    server = connectToServer(socketPath ? socketPath : "", serverDeadline);
  }
  const std::vector<std::string> tests = vc::RootState::testEnvironment();
  ::clearenv();
  ::setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
  vc::RootState::keepTestEnvironment(tests);
  // Nothing is read from a server that is not the asking user's. Every
  // refusal reads the same, and costs the same: the user looked first.
  if (server < 0 || (user && !peerIs(server, *user))) {
    if (server >= 0) ::close(server);
    vc::CallerRefusal::exitWith("NFSServer: cannot reach a server of the asking user's at the socket named\n", 1, caller);
  }
  if (raised) leaveTheCallersStreams();
  // The logs and the share file go to root's own folder for the server's
  // user, whatever folder the message names: nothing of the user's is written
  // as root, and the logs lie where the user cannot move them. Until the
  // partition names a disk of the machine, only the fixed log of refusals.
  // Root's folders are opened now, while the app still sees them: its own
  // mounts put a /run of its own over root's.
  ucred peer{};
  socklen_t peerLength = sizeof peer;
  if (::getsockopt(server, SOL_SOCKET, SO_PEERCRED, &peer, &peerLength) != 0) return 1;
  const ServedVolume::RootFolders folders{vc::RootState::devices(), vc::RootState::running(peer.uid)};
  const vc::FolderFd& logs = folders.logs;
  logTo(logs, AppLogs::kRefusals);
  std::string partition;
  auto refuse = [&](const std::string& why) {
    std::fprintf(stderr, "NFSServer: %s\n", why.c_str());
    reply(server, nfsproto::kMountResult, partition, nfsproto::kPermissionDenied);
    return 1;
  };
  // Without a slot the app serves nothing: refused at once, without waiting
  // for the server's message (its result then names no partition); it ends
  // once the server took the answer.
  if (::geteuid() == 0 && !slot) {
    const int refused = refuse(noSlot.empty() ? vc::MachineFolder::refusal(argv[3]) : noSlot);
    untilTheServerSpeaks(server, serverDeadline);
    return refused;
  }
  nfsproto::MessageMount message{};
  if (!nfsproto::readExact(server, &message, sizeof message, leftUntil(serverDeadline)) || message.type != nfsproto::kMount) {
    return 1;
  }
  partition = nfsproto::fieldText(message.partition, sizeof message.partition);
  std::memset(message.log_dir, 0, sizeof message.log_dir);  // the user's word: the logs go to root's folder
  // Every step that runs as the user comes first, before the private
  // namespaces: the key is read, the folder's path walked and a changed
  // image probed again (macsim refresh) by children of the user's, and such
  // a child is the user's to trace; none may live in the app's namespaces.
  // They run as the peer's account (its own groups from the user database),
  // never with the gid the peer's process happens to have.
  std::string why;
  // The machine folder is opened once and reached only through descriptors.
  const auto checked = vc::MachineFolder::open(argv[3], peer.uid, &why);
  if (!checked) {
    std::memset(&message.credentials, 0, sizeof message.credentials);
    return refuse(why);
  }
  bool keyUnanswered = false;
  bitlocker::Credential credential = credentialOf(message.credentials, checked->owner(), &keyUnanswered);
  std::memset(&message.credentials, 0, sizeof message.credentials);
  if (keyUnanswered) return refuse("the startup key was not read: " + vc::UserRights::unansweredText());
  vc::RootState::pause("nfs-machine");
  const auto window = checked->resolve("/dev/" + partition);
  if (!window && checked->probeUnanswered()) {
    return refuse(partition + "'s changed image was not probed again: " + vc::UserRights::unansweredText());
  }
  if (!window || !window->writable) return refuse(partition + " is no writable disk of the machine");
  vc::RootState::pause("nfs-resolved");
  // Root's hold on a host device comes before its open (and before the
  // app's own mounts, under which root's folder for the holds is another).
  std::optional<ServedVolume::HeldDevice> held;
  if (!holdDevice(*window, *checked, held, &why)) return refuse(why);
  // A disk of the machine now: its own log, under the name the machine gives it.
  logTo(logs, AppLogs::partitionLog(window->identifier));
  nfsproto::copyField(message.partition, sizeof message.partition, window->identifier);
  // The window's server, outside the namespaces the app enters now: it
  // opens the backing once the app asks (the machine folder and root's hold
  // as they are here), and serves the window until its last user is gone.
  auto windowServer = WindowServer::start(
      [&](std::unique_ptr<VolumeBacking>& backing, std::shared_ptr<void>& keep) {
        auto kept = std::make_shared<ServedVolume::Kept>();
        keep = kept;
        const int32_t code =
            ServedVolume::openBacking(nfsproto::fieldText(message.partition, sizeof message.partition), window, *checked,
                                      credential, folders.devices, held, backing, *kept);
        vc::wipe(credential.secret);
        return code;
      },
      [&] {
        if (held) held->hold.forgetHolder();
      },
      {server}, &why);
  if (!windowServer) return refuse(why);
  // Inside, the app opens by name the machine folder again (the very one
  // checked) and, in tests, root's test state (its pause points and limits,
  // armed while the app runs); its root holds nothing else of the host's but
  // the system folders.
  std::vector<vc::PrivateMounts::Folder> reached = {{checked->root(), &checked->fd()}};
  for (const std::string& test : {vc::RootState::testSetting(), vc::RootState::pauseFolder()}) {
    if (!test.empty()) reached.push_back({test});
  }
  if (!privnet::enter(held ? held->hold.notice() : -1, windowServer->pid(), reached, [&] { vc::wipe(credential.secret); },
                      &why)) {
    windowServer->end();
    return refuse(why);
  }
  vc::wipe(credential.secret);  // the window's server unlocks the volume
  if (held) held->hold.goesOnHere();
  // Opened again inside the app's own mounts, so that the volume can be bound
  // on a folder of it, and only while the path still leads to the folder checked.
  const auto machine = checked->reopen(&why);
  if (!machine) return refuse(why);
  vc::RootState::pause("nfs-reopened");
  ServedVolume volume;
  int32_t code = volume.open(message, std::move(*windowServer), *machine, folders, std::move(held));
  NfsExport share(message, volume, *machine, logs);
  if (code == nfsproto::kServed) code = share.start();
  if (volume.told()) {
    std::fprintf(stderr, "NFSServer: an administrator detached %s's disk before it was served\n", partition.c_str());
    code = nfsproto::kPermissionDenied;
  }
  // A refusal comes once the app let go of what it took (the window, the
  // claim, the hold): the partition may be asked for again at once.
  if (code != nfsproto::kServed) {
    share.stop(true);
    volume.close(true);
  }
  reply(server, nfsproto::kMountResult, partition, code);
  const Ended ended = code == nfsproto::kServed ? serve(server, partition, share, volume) : Ended::gone;
  // A detach waits for the device: let it go within its bound; so quickly too
  // once one of the app's programs ended.
  const bool detached = ended == Ended::detached || volume.told();
  if (ended == Ended::detached) std::fprintf(stderr, "NFSServer: an administrator detached %s's disk: let go\n", partition.c_str());
  vc::RootState::pause("nfs-letting-go");
  share.stop(detached || ended == Ended::programEnded);
  volume.close(detached || ended == Ended::programEnded);  // everything is on the disk before the server hears of it
  if (ended == Ended::unmounted) reply(server, nfsproto::kUnmounted, partition, 0);
  ::close(server);
  return 0;
}
