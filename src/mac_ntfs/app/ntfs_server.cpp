/*
 * Serves NTFS partitions through one NFS app process per mount. mount() queues a request in
 * pending_ and starts an app; the accept thread pairs the next admitted connection with the front
 * request and moves it to mounted_; the poll thread reads the replies and hands them to the
 * waiting caller through mount_channel_ or status_channel_. Both channels are shared, so
 * mount_turn_ and status_turn_ let one question of each kind run at a time. lock_ guards the
 * partition maps and is released before tools, waits for answers and callbacks.
 */
#include "mac_ntfs/app/ntfs_server.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Platform/DeviceNodes.h"
#include "Platform/Paths.h"
#include "Platform/PrivilegedLauncher.h"
#include "Platform/RootState.h"
#include "mac_ntfs/app/private/SystemCommands.h"
#include "mac_ntfs/app/private/nfs_log.h"
#include "mac_ntfs/app/private/partition.h"

using Internal::Partition;

namespace {

// Starts the NFS app in the background, in a session of its own, with argv
// (no shell); the intermediate child is reaped at once so nothing is left
// a zombie. The app runs as root: it gets a fixed PATH (and our socket when
// given), nothing else of our environment. pkexec serves only a parent that
// is still there, so through it one more process waits for it.
// The pid of the process that became the app (or pkexec, which then
// becomes it), or -1.
pid_t spawnDetached(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
  std::vector<std::string> envText{std::string("PATH=") + vc::PrivilegedLauncher::kRootPath};
  envText.insert(envText.end(), extraEnv.begin(), extraEnv.end());
  const bool throughPkexec = argv.front() == vc::PrivilegedLauncher::kPkexec;
  // Both lists point into argv and envText, which must not change from here on. They are built
  // before the fork, so the child has nothing to allocate.
  std::vector<char*> args, env;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : envText) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  int report[2];
  // The pipe carries the app's pid back. Close-on-exec keeps the program that is started from
  // inheriting it.
  if (::pipe2(report, O_CLOEXEC) != 0) return -1;

  pid_t first = ::fork();
  if (first < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return -1;
  }
  if (first == 0) {
    ::setsid();
    pid_t second = ::fork();
    // The first child ends at once and is reaped below; the second is then no child of this server
    // and, not leading its session, cannot gain a controlling terminal.
    if (second != 0) ::_exit(second < 0 ? 1 : 0);
    int devnull = ::open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      ::dup2(devnull, 0);
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
    }
    // Descriptors of the server, such as its sockets, must not leak into the app; the pipe is
    // still needed for the pid.
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != report[1]) ::close(fd);
    }
    if (throughPkexec) {
      pid_t third = ::fork();
      if (third > 0) {
        ::close(report[1]);
        // This process stays as the parent pkexec needs and reaps it at the end.
        while (::waitpid(third, nullptr, 0) < 0 && errno == EINTR) {
        }
        ::_exit(0);
      }
      if (third < 0) ::_exit(127);
    }
    // exec keeps the pid, so this is the number the kernel later reports for the app's connection.
    // It is written before execve: a pid tells that the process exists, not that the program ran.
    // A failed exec shows up as a mount that gets no answer.
    const pid_t self = ::getpid();
    [[maybe_unused]] auto n = ::write(report[1], &self, sizeof self);
    ::execve(args[0], args.data(), env.data());
    ::_exit(127);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
  }
  pid_t app = -1;
  ssize_t got = 0;
  // When a fork failed no one writes, the pipe reports its end with 0 bytes, and the result is -1.
  while ((got = ::read(report[0], &app, sizeof app)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == sizeof app ? app : -1;
}

// The process `pid` runs `app`: its executable, or (for a script, or a raised
// process whose executable we may not read) the program its command line names.
bool runs(pid_t pid, const std::string& app) {
  std::error_code ec;
  // Links are resolved on both sides, so an app reached through a symbolic link still compares
  // equal. An app path that does not exist matches nothing.
  const std::filesystem::path wanted = std::filesystem::canonical(app, ec);
  if (ec) return false;
  const std::string proc = "/proc/" + std::to_string(pid);
  const std::filesystem::path exe = std::filesystem::read_symlink(proc + "/exe", ec);
  if (!ec && exe == wanted) return true;
  std::ifstream in(proc + "/cmdline", std::ios::binary);
  std::string word;
  // Two words are enough: a program run directly is the first, a script is the second, after its
  // interpreter, as in /bin/sh /opt/x/app.
  for (int i = 0; i < 2 && std::getline(in, word, '\0'); ++i) {
    const std::filesystem::path named = std::filesystem::canonical(word, ec);
    if (!ec && named == wanted) return true;
  }
  return false;
}

std::string machineFolder() {
  // weakly_canonical accepts a folder that does not exist yet.
  std::error_code ec;
  return std::filesystem::weakly_canonical(vc::Paths::macsimRoot(), ec).string();
}

MountResult codeOnly(int32_t code) {
  MountResult r;
  r.code = code;
  return r;
}

}  // namespace

NTFSServer::NTFSServer(std::string app_path) : NTFSServer(std::move(app_path), Limits{}) {}

NTFSServer::NTFSServer(std::string app_path, Limits limits) : app_path_(std::move(app_path)), limits_(limits) {}

NTFSServer::~NTFSServer() {
  // Still running here means stop() was not called or refused because a volume was busy. The
  // threads are ended first, since they use the maps and descriptors released below. Nothing is
  // unmounted.
  if (running_) {
    running_ = false;
    if (wake_fd_ >= 0) {
      uint64_t one = 1;
      [[maybe_unused]] auto n = ::write(wake_fd_, &one, sizeof one);
    }
    if (accept_thread_.joinable()) accept_thread_.join();
    if (poll_thread_.joinable()) poll_thread_.join();
  }
  // The event thread's callbacks look into mounted_, so it ends before the maps are emptied.
  events_.reset();
  {
    std::lock_guard lock(lock_);
    pending_.clear();
    mounted_.clear();
    for (int fd : strays_) ::close(fd);
    strays_.clear();
    closing_.clear();
  }
  close_listening();
}

// Also undoes a start() that failed halfway, so each part is checked on its own and a second call
// does nothing. The socket file goes before its folder, because rmdir needs an empty one.
void NTFSServer::close_listening() {
  if (listen_fd_ >= 0) ::close(listen_fd_);
  if (poll_fd_ >= 0) ::close(poll_fd_);
  if (wake_fd_ >= 0) ::close(wake_fd_);
  listen_fd_ = poll_fd_ = wake_fd_ = -1;
  if (!socket_path_.empty()) ::unlink(socket_path_.c_str());
  if (!private_dir_.empty()) ::rmdir(private_dir_.c_str());
  socket_path_.clear();
  private_dir_.clear();
}

int NTFSServer::init_log(const std::string& dir, int level) {
  if (dir.empty()) return -1;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::printf("Failed to create log dir: %s\n", ec.message().c_str());
    return -1;
  }
  // Kept because each mount request tells the app where to log.
  log_dir_ = dir;
  std::printf("log dir: %s \n", dir.c_str());
  return nfs_logger_create(dir + "/qmx_ntfs.log", level);
}

// Returns 0 when the server runs, also when it ran before, and -1 on failure, after which start()
// can be tried again.
int NTFSServer::start(const std::string& log_dir, int level) {
  if (running_) return 0;
  level_ = level;
  if (init_log(log_dir, level) != 0) {
    std::printf("Failed to init log\n");
    return -1;
  }
  auto fail = [&](const char* text) {
    nfs_logger_log(NFS_ERROR, "%s", text);
    close_listening();
    return -1;
  };
  poll_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
  // One descriptor wakes both threads: neither reads the counter, so after a single write it stays
  // readable for both.
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (poll_fd_ < 0 || wake_fd_ < 0) return fail("Failed to create kqueue\n");
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = wake_fd_;
  ::epoll_ctl(poll_fd_, EPOLL_CTL_ADD, wake_fd_, &ev);

  std::string tmpl = vc::Paths::temporaryFolder() + "volcraft-ntfs-XXXXXX";
  std::vector<char> dir(tmpl.begin(), tmpl.end());
  dir.push_back('\0');
  if (!::mkdtemp(dir.data())) return fail("socket failed\n");  // mkdtemp makes it 0700
  private_dir_ = dir.data();
  socket_path_ = private_dir_ + "/server.sock";
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return fail("socket failed\n");
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path must fit with its terminator: sun_path has 108 bytes on Linux, so 107 characters are
  // the longest.
  if (socket_path_.size() >= sizeof addr.sun_path) return fail("bind failed\n");
  std::memcpy(addr.sun_path, socket_path_.c_str(), socket_path_.size() + 1);
  // The NFS app learns the server by this number on its command line; the
  // connection itself goes through the socket.
  port_ = nfsproto::get_available_port();
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return fail("bind failed\n");
  ::chmod(socket_path_.c_str(), 0600);
  if (::listen(listen_fd_, 3) != 0) return fail("Failed to listen");

  // Set before the threads start, as their loops end when it is false. The event manager comes
  // last: an eject approval calls status(), which needs the poll thread for its answer.
  running_ = true;
  accept_thread_ = std::thread([this] { accept_loop(); });
  poll_thread_ = std::thread([this] { poll_loop(); });
  events_ = std::make_unique<DriverEventManager>();
  events_->set_eject_callback([this](const std::string& d) { return approve_eject(d); });
  events_->set_mount_callback([this](const std::string& p) { return approve_mount(p); });
  events_->set_disappear_callback([this](const std::string& p) { disappeared(p); });
  events_->start();
  nfs_logger_log(NFS_INFO, "NTFS server started\n");
  return 0;
}

// Returns 1 and leaves the server running when a volume is in use or cannot be unmounted. Must not
// be called from the unmount callback: that runs on the poll thread, which is joined here.
int NTFSServer::stop() {
  if (!running_) return 0;
  std::vector<std::string> names;
  {
    std::lock_guard lock(lock_);
    // The names are copied because status() and umount() take lock_ themselves.
    for (const auto& [name, p] : mounted_) names.push_back(name);
  }
  // All volumes are asked before the first is unmounted, so one busy volume leaves the others
  // mounted too.
  for (const auto& name : names) {
    if (status(name) == 1) return 1;
  }
  for (const auto& name : names) {
    int r = umount(name);
    if (r != 0 && r != 2) return 1;  // 2: already gone
  }
  running_ = false;
  uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(wake_fd_, &one, sizeof one);
  if (accept_thread_.joinable()) accept_thread_.join();
  if (poll_thread_.joinable()) poll_thread_.join();
  if (events_) events_->stop();
  close_listening();
  nfs_logger_close();
  return 0;
}

void NTFSServer::set_umount_callback(UmountCallback callback) {
  std::lock_guard lock(callback_lock_);
  umount_callback_ = std::move(callback);
}

// Returns a copy, so callers run the callback with no lock held.
NTFSServer::UmountCallback NTFSServer::callback() {
  std::lock_guard lock(callback_lock_);
  return umount_callback_;
}

bool NTFSServer::is_served(const std::string& partition) {
  std::lock_guard lock(lock_);
  return mounted_.count(partition) != 0;
}

size_t NTFSServer::pending_count() {
  std::lock_guard lock(lock_);
  return pending_.size();
}

// Frees the partition from the driver that holds it now. A partition that was not mounted is a
// success as well, although the tool may report failure; this is read from the first line of its
// output.
bool NTFSServer::dev_umount(const std::string& partition) {
  auto result = Internal::runTool("diskutil", {"umount", "/dev/" + partition});
  std::string first = result.output.substr(0, result.output.find('\n')).substr(0, 1023);
  nfs_logger_log(NFS_DEBUG, "dev_umount output: %s\n", first.c_str());
  bool ok = first.find("was already unmounted") != std::string::npos;
  nfs_logger_log(NFS_DEBUG, "dev_umount return code: %d\n", result.status);
  return ok || result.status == 0;
}

// Only an app this server started: its pid, running the app, as this
// user or as root (raised through pkexec). A uid alone proves nothing. An
// app that answers before the request (a slotless one) waits for this
// server's word before it ends, so it still runs when it is looked at.
bool NTFSServer::accepts_peer(const ucred& peer) {
  {
    // start_nfs_app holds this lock from before the fork until the pid is recorded. An app that
    // connects at once therefore waits here instead of being refused as unknown.
    std::lock_guard spawned(spawn_lock_);
    // The pid is used up by this check, so each started app gets one connection.
    if (!started_apps_.erase(peer.pid)) return false;
  }
  return (peer.uid == ::getuid() || peer.uid == 0) && runs(peer.pid, app_path_);
}

// Not raised: app, port, level, folder. Raised: pkexec, app, port, level, folder, socket path. The
// socket is an argument there because pkexec does not pass the environment on; otherwise it
// travels in kSocketVariable.
std::vector<std::string> NTFSServer::app_command(const std::string& app, bool raise, int port, int level,
                                                 const std::string& machine, const std::string& socket) {
  std::vector<std::string> argv{app, std::to_string(port), std::to_string(level), machine};
  if (raise) {
    argv.insert(argv.begin(), vc::PrivilegedLauncher::kPkexec);
    argv.push_back(socket);
  }
  return argv;
}

// Returns 0 once a process was created, 5 when the app is missing or could not be spawned, 7 when
// it may not be run. mount() passes these codes on unchanged.
int NTFSServer::start_nfs_app() {
  struct stat st {};
  int result = 0;
  // The app needs root (namespaces, FUSE): a user's server asks for it.
  const bool raise = limits_.raise && ::geteuid() != 0;
  if (app_path_.empty() || ::stat(app_path_.c_str(), &st) != 0) {
    nfs_logger_log(NFS_ERROR, "NFS app not found\n");
    result = 5;
  } else if (!(st.st_mode & S_IXUSR)) {
    nfs_logger_log(NFS_ERROR, "NFS app permission denied\n");
    result = 7;
  } else if (raise && (app_path_.front() != '/' || !vc::PrivilegedLauncher::onlyRootCanChange(app_path_))) {
    nfs_logger_log(NFS_ERROR, "NFS app refused: a user can change it\n");
    result = 7;
  } else {
    std::vector<std::string> env;
    if (!raise) env.push_back(std::string(nfsproto::kSocketVariable) + "=" + socket_path_);
    // A test's own root state reaches the app (it takes it only when it is root's).
    for (const std::string& word : vc::RootState::testEnvironment()) env.push_back(word);
    // Held across the fork and the insert; accepts_peer relies on it.
    std::lock_guard spawning(spawn_lock_);
    const pid_t app = spawnDetached(app_command(app_path_, raise, port_, level_, machineFolder(), socket_path_), env);
    if (app < 0) result = 5;
    else started_apps_.insert(app);
  }
  return result;
}

// Blocks until the app has answered and the volume is mounted, or the limit has passed. Code 0 is
// success; other codes are set here, by start_nfs_app or by the app.
MountResult NTFSServer::mount(const std::string& partition, const std::string& disk_name,
                              const std::string& volume_name, const std::string& disk_identifier,
                              const nfsproto::bitlocker_pwd_info* credentials) {
  if (!running_) return codeOnly(2);
  // Held to the end: a result on mount_channel_ does not say which partition it is for, and a
  // connection is paired with the front of pending_, so two mounts at once could be mixed up.
  std::lock_guard turn(mount_turn_);
  if (is_served(partition)) {
    nfs_logger_log(NFS_ERROR, "Partition %s already mounted\n", partition.c_str());
    return codeOnly(3);
  }
  // The name is a bare device name such as sdb1, as it is appended to /dev/; one with a slash
  // could lead to another folder.
  if (partition.find('/') != std::string::npos || !vc::DeviceNodes::shared().resolve("/dev/" + partition)) {
    nfs_logger_log(NFS_ERROR, "Partition %s not found\n", partition.c_str());
    return codeOnly(6);
  }
  // Comes after the cheap checks because it changes the system: a request refused above leaves the
  // existing mount alone.
  if (!dev_umount(partition)) {
    nfs_logger_log(NFS_ERROR, "Failed to umount %s occupied by driver\n", partition.c_str());
    return codeOnly(10);
  }
  int port = nfsproto::get_available_port();
  nfsproto::MessageMount message{};
  // The name needs room for a terminator (at most 1023 bytes), while the log folder may fill all
  // 1024.
  if (port < 0 || !nfsproto::copyField(message.partition, sizeof message.partition, partition) ||
      log_dir_.size() > sizeof message.log_dir) {
    nfs_logger_log(NFS_ERROR, "Failed to create mount task\n");
    return codeOnly(4);
  }
  std::memcpy(message.log_dir, log_dir_.data(), log_dir_.size());  // no terminator when it fills the field
  message.type = nfsproto::kMount;
  message.port = port;
  if (credentials) message.credentials = *credentials;
  // An answer that arrived after an earlier mount timed out must not be taken for this one's.
  mount_channel_.clear();
  {
    std::lock_guard lock(lock_);
    // Queued before the app starts: an app that connects at once must find its request, or its
    // connection would be kept as a stray.
    pending_.push_back(
        std::make_shared<Partition>(poll_fd_, partition, disk_name, volume_name, disk_identifier, message));
  }
  if (int r = start_nfs_app(); r != 0) {
    std::lock_guard lock(lock_);
    // The request just added is still the last one, as mount_turn_ keeps other mounts from adding
    // theirs.
    pending_.pop_back();
    nfs_logger_log(NFS_ERROR, "Failed to start nfs app\n");
    return codeOnly(r);
  }
  nfs_logger_log(NFS_DEBUG, "waiting mount channel: %s\n", partition.c_str());
  // Filled by handle_message on the poll thread; lock_ is not held here, or that thread could not
  // get to the partition.
  auto result = mount_channel_.get(limits_.mountResult);
  if (!result) {
    // The app never connected or never answered: take the request back.
    std::shared_ptr<Partition> dropped;
    // Declared after `dropped` and so released before it: the partition is destroyed without the
    // lock.
    std::lock_guard lock(lock_);
    // An app that never connected leaves its request in pending_; one that connected but stayed
    // silent is already in mounted_. Both places are cleared.
    std::erase_if(pending_, [&](const auto& p) { return p->name() == partition; });
    if (auto it = mounted_.find(partition); it != mounted_.end()) {
      dropped = retire_locked(std::move(it->second));
      mounted_.erase(it);
    }
    return codeOnly(2);
  }
  // On a refusal handle_message has already taken the partition out of mounted_.
  if (result->code != 0) return *result;
  std::shared_ptr<Partition> served;
  {
    std::lock_guard lock(lock_);
    auto it = mounted_.find(partition);
    if (it != mounted_.end()) served = it->second;
  }
  // `served` is empty when the app ended between its answer and the lookup. The shared pointer
  // keeps the partition alive while nfs_mount runs without the lock.
  if (!served || served->nfs_mount() != 0) {
    nfs_logger_log(NFS_ERROR, "nfs mount of %s failed\n", partition.c_str());
    std::shared_ptr<Partition> dropped;
    std::lock_guard lock(lock_);
    // The poll thread may have removed the entry meanwhile; only the very partition that failed is
    // retired.
    if (auto it = mounted_.find(partition); it != mounted_.end() && it->second == served) {
      dropped = retire_locked(std::move(it->second));
      mounted_.erase(it);
    }
    return codeOnly(2);
  }
  return *result;
}

// Returns 0 when unmounted, 1 when busy, 2 when not served or already gone, -1 otherwise. Success
// does not remove the partition here: the poll thread does so when the app reports the unmount or
// its connection ends.
int NTFSServer::umount(const std::string& partition) {
  std::string mp;
  {
    std::lock_guard lock(lock_);
    auto it = mounted_.find(partition);
    if (it == mounted_.end()) {
      nfs_logger_log(NFS_DEBUG, "umount partition not found\n");
      return 2;
    }
    // Copied so that the tool runs without the lock.
    mp = it->second->mount_point();
  }
  auto result = Internal::runTool("umount", {mp});
  if (result.status == 0) return 0;
  if (result.output.find("not currently mounted") != std::string::npos ||
      result.output.find("No such file") != std::string::npos) {
    nfs_logger_log(NFS_DEBUG, "Invalid argument or mount point not found: %s\n", mp.c_str());
    return 2;
  }
  if (result.output.find("busy") != std::string::npos) {
    nfs_logger_log(NFS_DEBUG, "Mount point is busy: %s\n", mp.c_str());
    return 1;
  }
  nfs_logger_log(NFS_DEBUG, "Unknown error occurred while unmounting %s error code: %d\n", mp.c_str(), result.status);
  return -1;
}

// Returns the app's own code, or -1 when the partition is not served or no answer came in time.
// stop() reads 1 as in use, and approve_eject lets a disk go only on 0. Called on the poll thread
// it would wait in vain, as that thread delivers the answer.
int NTFSServer::status(const std::string& partition) {
  std::lock_guard turn(status_turn_);
  // Removes answers that came after an earlier question had timed out.
  status_channel_.clear();
  {
    std::lock_guard lock(lock_);
    auto it = mounted_.find(partition);
    if (it == mounted_.end()) {
      std::printf("Partition not found\n");
      return -1;
    }
    // Asked under the lock, so the partition cannot be retired between the lookup and the
    // question.
    if (it->second->status() != 0) return -1;
  }
  // Only this partition's answer counts; another's (late, or its app ending) is dropped.
  const auto deadline = std::chrono::steady_clock::now() + limits_.statusAnswer;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A negative rest becomes 0, which still fetches an answer already queued. Dropped answers do
    // not extend the deadline.
    auto answer = status_channel_.get(std::max(left, std::chrono::milliseconds(0)));
    if (!answer) return -1;
    if (answer->partition == partition) return answer->status;
  }
}

int NTFSServer::capacity(const std::string& partition, CapacityInfo& out) {
  std::string path;
  {
    std::lock_guard lock(lock_);
    auto it = mounted_.find(partition);
    if (it == mounted_.end()) return -1;
    // The export lives in the NFS app's own mount namespace; its root shows it.
    path = "/proc/" + std::to_string(it->second->peer()) + "/root" + it->second->mount_point();
  }
  std::printf("mount point: %s\n", path.c_str());
  struct statvfs sv {};
  if (::statvfs(path.c_str(), &sv) != 0) {
    std::perror("Failed to get file system statistics");
    return -1;
  }
  // Widened before multiplying, so large volumes do not overflow: 1000 blocks of 4096 bytes give
  // 4096000. f_bavail leaves out blocks reserved for root.
  out.total = uint64_t(sv.f_blocks) * sv.f_frsize;
  out.available = uint64_t(sv.f_bavail) * sv.f_frsize;
  return 0;
}

// Each step takes lock_ separately, so the partition may vanish in between. After the last step
// that shows as a mount point left at its default while the status is still valid.
PartitionInfo NTFSServer::info(const std::string& partition) {
  PartitionInfo info;
  info.status = status(partition);
  if (info.status == -1) return info;
  if (capacity(partition, info.capacity) != 0) {
    info.status = -1;
    return info;
  }
  std::lock_guard lock(lock_);
  auto it = mounted_.find(partition);
  if (it != mounted_.end()) nfsproto::copyField(info.mount_point, sizeof info.mount_point, it->second->mount_point());
  return info;
}

void NTFSServer::accept_loop() {
  while (running_) {
    // Waits on the wake descriptor as well, since a thread blocked on the listening socket alone
    // would not notice stop().
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (!running_ || (fds[1].revents & POLLIN)) break;
    int conn = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) {
      // A bad listening descriptor ends the loop; other failures, such as a client that gave up,
      // concern one connection.
      if (errno == EBADF || errno == ENOTSOCK) break;
      continue;
    }
    ucred peer{};
    socklen_t len = sizeof peer;
    // The kernel supplies pid and user for the connection; the peer does not state them itself.
    if (::getsockopt(conn, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || !accepts_peer(peer)) {
      nfs_logger_log(NFS_ERROR, "refused a peer that is not an NFS app this server started\n");
      ::close(conn);
      continue;
    }
    nfs_logger_log(NFS_DEBUG, "Accepted fd = %d\n", conn);
    // Watched only once its partition knows it: an answer already waiting
    // (a slotless app's, sent before the request) is that partition's.
    const auto watch = [&] {
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.fd = conn;
      ::epoll_ctl(poll_fd_, EPOLL_CTL_ADD, conn, &ev);
    };
    // Held until the partition is in mounted_ and watched, so handle_message cannot look for it
    // too early.
    std::lock_guard lock(lock_);
    nfs_logger_log(NFS_DEBUG, "Accepted enter lock\n");
    if (pending_.empty()) {
      std::printf("Error: No pending mounts\n");
      // Happens when mount() timed out and took its request back before the app connected. The
      // connection stays open and watched until it ends, and remove_partition closes it.
      strays_.insert(conn);
      watch();
      continue;
    }
    auto partition = std::move(pending_.front());
    pending_.pop_front();
    nfs_logger_log(NFS_DEBUG, "partition->start\n");
    if (partition->start(conn, peer.pid) != 0) std::printf("Failed to start partition\n");
    nfs_logger_log(NFS_DEBUG, "insert partition to _partitions_mounted \n");
    // Read before the move below empties the pointer.
    std::string name = partition->name();
    if (mounted_.try_emplace(name, std::move(partition)).second) watch();
  }
}

// Reads all app connections, one message at a time. The unmount callback runs on this thread too,
// so while it works no mount or status answer is delivered.
void NTFSServer::poll_loop() {
  while (running_) {
    epoll_event ev{};
    int n = ::epoll_wait(poll_fd_, &ev, 1, -1);
    if (n < 0) {
      if (errno == EBADF) break;
      continue;
    }
    // The wake descriptor carries no message; the loop condition then sees that running_ is false.
    if (n == 0 || ev.data.fd == wake_fd_) continue;
    int conn = ev.data.fd;
    // A peer that sends half a message holds up the others for no longer than this limit, and then
    // loses its partition like one that closed.
    auto msg = nfsproto::read_data(conn, limits_.message);
    if (!msg) {
      remove_partition(conn);
      continue;
    }
    int32_t type;
    std::memcpy(&type, msg->data(), 4);
    nfs_logger_log(NFS_DEBUG, "recv msg type = %d length = %d\n", type, int(msg->size()));
    handle_message(type, conn, *msg);
  }
}

void NTFSServer::handle_message(int32_t type, int connection, const std::vector<uint8_t>& bytes) {
  nfsproto::MessageReply reply{};
  // read_data returns no message shorter than a MessageReply, so the copy stays inside the buffer.
  std::memcpy(&reply, bytes.data(), sizeof reply);
  std::string name = nfsproto::fieldText(reply.partition, sizeof reply.partition);
  nfs_logger_log(NFS_DEBUG, "recv msg type = %d", type);
  std::shared_ptr<Partition> dropped;  // destroyed after the lock is released
  bool notify = false;
  {
    std::lock_guard lock(lock_);
    auto it = mounted_.find(name);
    // A mount result naming no partition (an app refused before it read
    // the request) is its connection's.
    if (name.empty() && type == nfsproto::kMountResult) {
      it = std::find_if(mounted_.begin(), mounted_.end(), [&](const auto& p) { return p.second->fd() == connection; });
    }
    // A reply counts only for the partition whose connection it came on.
    bool ours = it != mounted_.end() && it->second->fd() == connection;
    if (type == nfsproto::kMountResult) {
      MountResult result;
      if (!ours) {
        nfs_logger_log(NFS_DEBUG, "partition object %s not found\n", name.c_str());
        // A caller waiting in mount() is answered even so, instead of sitting out its limit.
        result.code = -1;
      } else {
        nfs_logger_log(NFS_DEBUG, "mount error code %d\n", reply.code);
        result.code = reply.code;
        // Copied before the entry may be erased below.
        nfsproto::copyField(result.mount_point, sizeof result.mount_point, it->second->mount_point());
        if (reply.code != 0) {
          dropped = std::move(it->second);
          mounted_.erase(it);
        }
      }
      mount_channel_.set_value(result);
    } else if (type == nfsproto::kUnmounted && ours) {
      // The app reports that its volume was unmounted; this is where a successful umount() takes
      // the partition off the map.
      dropped = std::move(it->second);
      mounted_.erase(it);
      notify = true;
    } else if (type == nfsproto::kStatusAnswer && ours) {
      status_channel_.set_value(PartitionStatus{name, reply.code});
    }
  }
  // Destroyed before the callback runs, so the listener hears of the unmount when the partition is
  // already released.
  dropped.reset();
  if (auto cb = callback(); notify && cb) cb(name, UMOUNT_OK);
}

// Handles the end of a connection, which is one of three things: a served partition whose app went
// away, a partition already retired, or a stray. Only the first is reported as an unmount.
void NTFSServer::remove_partition(int connection) {
  std::shared_ptr<Partition> dropped;
  std::shared_ptr<Partition> retired;  // dropped elsewhere; its descriptor is closed here, on this thread
  {
    std::lock_guard lock(lock_);
    for (auto it = mounted_.begin(); it != mounted_.end(); ++it) {
      // A broken connection delivers no name, so the partition is found by its descriptor.
      if (it->second->fd() == connection) {
        dropped = std::move(it->second);
        mounted_.erase(it);
        break;
      }
    }
    if (auto it = closing_.find(connection); !dropped && it != closing_.end()) {
      retired = std::move(it->second);
      closing_.erase(it);
    } else if (!dropped) {
      ::epoll_ctl(poll_fd_, EPOLL_CTL_DEL, connection, nullptr);
      // Only a stray is closed by its number here; other descriptors belong to their Partition.
      if (strays_.erase(connection)) ::close(connection);
    }
  }
  retired.reset();
  if (!dropped) return;
  std::string name = dropped->name();
  // A status question to this partition gets no answer any more.
  if (status_channel_.is_waiting()) status_channel_.set_value(PartitionStatus{name, -1});
  // Forced, because the app behind the mount is gone and can no longer let go of it. It comes
  // before the callback, which reports the unmount as done.
  if (!dropped->mount_point().empty()) Internal::runTool("umount", {"-f", dropped->mount_point()});
  dropped.reset();
  if (auto cb = callback()) cb(name, UMOUNT_OK);
}

// Keeps the system from mounting a partition that an NFS app is already serving, which would put
// two drivers on one volume.
bool NTFSServer::approve_mount(const std::string& name) {
  if (is_served(name)) {
    nfs_logger_log(NFS_ERROR, "block mount partiton\n");
    return false;
  }
  nfs_logger_log(NFS_DEBUG, "Don't block mount partiton\n");
  return true;
}

// A disk can hold several served partitions, and each must answer 0. No answer (-1) blocks the
// eject too; a disk with none of them is approved.
bool NTFSServer::approve_eject(const std::string& disk) {
  std::vector<std::string> names;
  {
    std::lock_guard lock(lock_);
    for (const auto& [name, p] : mounted_) {
      if (p->disk_identifier() == disk) names.push_back(name);
    }
  }
  for (const auto& name : names) {
    if (status(name) != 0) {
      nfs_logger_log(NFS_DEBUG, "Block eject disk %s\n", disk.c_str());
      return false;
    }
  }
  nfs_logger_log(NFS_DEBUG, "Don't block eject disk %s\n", disk.c_str());
  return true;
}

// The device is already gone, so nothing is asked or unmounted here. The app is told and the
// partition retired, which also means no unmount callback for it.
void NTFSServer::disappeared(const std::string& name) {
  std::shared_ptr<Partition> dropped;
  {
    std::lock_guard lock(lock_);
    auto it = mounted_.find(name);
    if (it == mounted_.end()) return;
    // Only the type is filled in; the rest of the fixed-size message stays zero.
    std::vector<uint8_t> gone(nfsproto::kPartitionGoneSize, 0);
    int32_t type = nfsproto::kPartitionGone;
    std::memcpy(gone.data(), &type, 4);
    // The result does not matter, since the connection is shut down next either way.
    nfsproto::writeAll(it->second->fd(), gone.data(), gone.size(), limits_.message);
    dropped = retire_locked(std::move(it->second));
    mounted_.erase(it);
  }
}

// Call with lock_ held. Null means the partition now waits in closing_ for the poll thread;
// otherwise it comes back and the caller destroys it after releasing the lock.
std::shared_ptr<Partition> NTFSServer::retire_locked(std::shared_ptr<Partition> partition) {
  // The poll thread may be reading this connection right now: closing it
  // here could hand its number to another descriptor under that read. It is
  // shut down instead; the poll thread sees its end and closes it.
  if (!partition || partition->fd() < 0 || !running_) return partition;
  ::shutdown(partition->fd(), SHUT_RDWR);
  int fd = partition->fd();
  // Keeping the partition keeps its descriptor open, so the number cannot be reused before
  // remove_partition finds it under this key. The poll thread needs lock_ for that, so it cannot
  // look before the entry is in place.
  closing_[fd] = std::move(partition);
  return nullptr;
}
