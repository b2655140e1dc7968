/*
 * Puts the SMART driver and its plug-in into the extension folder, has the system load the driver,
 * and tells whether it is loaded. An install picks the bundle folder by system version, copies
 * plug-in and driver under temporary names, swaps each into place and then runs kextload; a load
 * skips the copy and goes straight to kextload after its checks. Copying and removal work relative
 * to open descriptors, so a path renamed meanwhile does not redirect them. Failure texts travel up
 * through the `why` pointers and are logged by the public method. The mutex covers the bundle path
 * and the one-attempt flag, and is not held while a tool runs.
 */
#include "FuncLayer/LibDiskHealth/SmartDriverSetup.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <filesystem>

#include "FuncLayer/Log/OcLog.h"
#include "Platform/FolderFd.h"
#include "Platform/Paths.h"
#include "Platform/RootState.h"
#include "Platform/ProcessRunner.h"
#include "Platform/SystemTools.h"
#include "Platform/UserRights.h"

namespace {

// Limit for the quick queries (sw_vers, kextstat); kextload gets kAdminTimeLimit because a person
// may have to answer first.
constexpr std::chrono::milliseconds kToolLimit{60'000};

// O_DIRECTORY makes the open fail on anything but a folder, O_NOFOLLOW on a link as the last
// component, and O_CLOEXEC keeps the descriptor out of tools started from other threads.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Nobody but root can change `path` or a folder above it (a sticky folder of
// root's lets nobody else rename root's entries).
bool onlyRootKeeps(const std::string& path) {
  std::error_code ec;
  // Links are resolved first, so the walk below visits the real folders up to the root. A path
  // that does not exist fails here and counts as not kept.
  std::filesystem::path p = std::filesystem::canonical(path, ec);
  if (ec) return false;
  for (bool first = true;; p = p.parent_path(), first = false) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || st.st_uid != 0) return false;
    // The sticky bit excuses a writable parent but not `path` itself, which `first` marks. A
    // root-owned folder of mode 1777 passes as a parent and fails as the path being checked.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && (first || !(st.st_mode & S_ISVTX))) return false;
    if (p == p.root_path()) return true;
  }
}

// Empties the folder `fd` and its folders, through descriptors only.
void emptyFolder(int fd, int depth) {
  // The depth limit bounds the recursion and the descriptors held open, one for each level.
  // Whatever lies deeper stays, and the removals of the folders above it then fail.
  const auto names = depth < 64 ? vc::FolderFd::namesIn(fd) : std::nullopt;
  if (!names) return;
  for (const std::string& name : *names) {
    // Unlinking comes first because it handles files and links without opening them; it fails on a
    // folder, which is then opened, emptied and removed by name.
    if (::unlinkat(fd, name.c_str(), 0) == 0) continue;
    const int child = ::openat(fd, name.c_str(), kFolderFlags);
    if (child < 0) continue;
    emptyFolder(child, depth + 1);
    ::close(child);
    ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
  }
}

// Removes `name` whatever it is, and does nothing when it is absent. Errors are not reported: a
// leftover shows up later, when copyTree cannot make a folder of that name.
void removeTree(int at, const std::string& name) {
  if (::unlinkat(at, name.c_str(), 0) == 0) return;
  const int fd = ::openat(at, name.c_str(), kFolderFlags);
  if (fd < 0) return;
  emptyFolder(fd, 0);
  ::close(fd);
  ::unlinkat(at, name.c_str(), AT_REMOVEDIR);
}

bool copyBytes(int from, int to) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    // A write may take fewer bytes than offered. If 65536 bytes were read and the first write took
    // 4096, the next one offers the remaining 61440 from offset 4096.
    for (ssize_t put = 0; put < n;) {
      const ssize_t w = ::write(to, buffer + put, static_cast<size_t>(n - put));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      put += w;
    }
  }
}

// The folder `from` copied into the new folder `name` in `into`, by
// descriptors: everything is created with O_EXCL and no link followed, and
// its mode set on the descriptor (0755 folders, 0644 or 0755 files: no
// set-user-ID, set-group-ID or sticky bit). Links and other kinds stay
// behind. `rootsOnly`: every entry must be root's and writable by nobody else.
bool copyTree(int from, int into, const std::string& name, bool rootsOnly, int depth, std::string* why) {
  // The comma expression stores the message and then returns false. The top folder has depth 0, so
  // depths 0 to 32 are copied.
  if (depth > 32) return *why = "the bundle is nested too deep", false;
  // mkdirat fails when the name exists, so an existing folder is never filled. The folder starts
  // as 0700 and gets its final mode through fchmod, which the umask does not affect.
  if (::mkdirat(into, name.c_str(), 0700) != 0) return *why = "cannot make " + name + ": " + std::strerror(errno), false;
  const int to = ::openat(into, name.c_str(), kFolderFlags);
  vc::RootState::pause("smart-copy");
  if (to < 0 || ::fchmod(to, 0755) != 0) {
    if (to >= 0) ::close(to);
    return *why = "cannot open the new " + name, false;
  }
  const auto listed = vc::FolderFd::namesIn(from);
  const std::vector<std::string> names = listed.value_or(std::vector<std::string>());
  bool ok = listed.has_value();
  for (size_t i = 0; ok && i < names.size(); ++i) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer. The flag is cleared again below
    // for regular files before they are read.
    const int kinds = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    const int source = ::openat(from, names[i].c_str(), kinds);
    struct stat st {};
    if (source < 0 || ::fstat(source, &st) != 0) {
      if (source >= 0) ::close(source);
      continue;  // a link or something gone: left behind
    }
    // The owner and mode come from the open descriptor, so the entry that was checked is the very
    // one copied.
    if (rootsOnly && (st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)))) {
      *why = names[i] + " in the bundle can be changed by a user";
      ok = false;
    } else if (S_ISDIR(st.st_mode)) {
      // A failure further down ends the loops on all levels above with its message in `why`;
      // install() then removes the partial copy.
      ok = copyTree(source, to, names[i], rootsOnly, depth + 1, why);
    } else if (S_ISREG(st.st_mode)) {
      ::fcntl(source, F_SETFL, ::fcntl(source, F_GETFL) & ~O_NONBLOCK);
      // The file stays at 0600 until its bytes are complete. One execute bit anywhere in the
      // source gives 0755, so 0700 becomes 0755 and 0640 becomes 0644.
      const int file = ::openat(to, names[i].c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      ok = file >= 0 && copyBytes(source, file) && ::fchmod(file, (st.st_mode & 0111) ? 0755 : 0644) == 0;
      if (!ok) *why = "cannot copy " + names[i];
      if (file >= 0) ::close(file);
    }
    ::close(source);
  }
  ::close(to);
  return ok;
}

// `from` (the bundle's copy of `name`) put in place of `name` in `extensions`.
bool install(int extensions, const std::string& from, const std::string& name, bool rootsOnly, std::string* why) {
  vc::FolderFd source = vc::FolderFd::open(from);
  if (!source) return *why = from + " cannot be opened without links", false;
  // The temporary name, such as ".SATSMARTDriver.kext.new", lies in the target folder itself, so
  // the final rename stays within one folder.
  const std::string fresh = "." + name + ".new";
  // A leftover from an interrupted run would make copyTree's mkdirat fail.
  removeTree(extensions, fresh);
  if (!copyTree(source.get(), extensions, fresh, rootsOnly, 0, why)) {
    removeTree(extensions, fresh);
    return false;
  }
  // The old copy, if any, is swapped out and removed through descriptors.
  if (::renameat2(extensions, fresh.c_str(), extensions, name.c_str(), RENAME_EXCHANGE) == 0) {
    // After the exchange the temporary name holds the previous copy. `name` itself went from the
    // old tree to the complete new one in a single step.
    removeTree(extensions, fresh);
    return true;
  }
  // The exchange needs both names to exist, so ENOENT points to a first install. RENAME_NOREPLACE
  // then fails rather than overwrite an entry that appeared in between.
  if (errno == ENOENT && ::renameat2(extensions, fresh.c_str(), extensions, name.c_str(), RENAME_NOREPLACE) == 0) return true;
  *why = "cannot put " + name + " in place: " + std::strerror(errno);
  // The message is built before this clean-up, whose own system calls may change errno.
  removeTree(extensions, fresh);
  return false;
}

bool isFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string parentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // A path without a slash, or with its only slash in front, yields "/": "/a" gives "/", and
  // "/a/b" gives "/a".
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string programFolderParent() {
  char buffer[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  // "/opt/app/bin/tool" becomes "/opt/app/bin" and then "/opt/app".
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return parentOf(parentOf(std::string(buffer, static_cast<size_t>(n))));
}

int majorSystemVersion() {
  vc::ProcessSpec spec;
  spec.program = vc::SystemTools::path("sw_vers");
  spec.args = {"-productVersion"};
  spec.extraEnv = vc::SystemTools::shellEnvironment();
  spec.timeout = kToolLimit;
  const vc::ProcessResult r = vc::ProcessRunner::shared().run(spec);
  // atoi stops at the first dot, so "13.6.1" gives 13. A failed run gives 0, which the caller's
  // comparison places below 11.
  return r.ok() ? std::atoi(r.out.c_str()) : 0;
}

}  // namespace

SmartDriverSetup::SmartDriverSetup(vc::PrivilegedLauncher* launcher) : launcher_(launcher) {}

SmartDriverSetup& SmartDriverSetup::shared() {
  static SmartDriverSetup instance;
  return instance;
}

vc::PrivilegedLauncher& SmartDriverSetup::launcher() const {
  // A launcher passed to the constructor is not owned and must outlive this object.
  return launcher_ ? *launcher_ : vc::PrivilegedLauncher::shared();
}

std::string SmartDriverSetup::bundlePath() const {
  std::lock_guard lock(m_);
  return bundlePath_.empty() ? programFolderParent() : bundlePath_;
}

void SmartDriverSetup::setBundlePath(const std::string& path) {
  std::lock_guard lock(m_);
  bundlePath_ = path;
}

std::string SmartDriverSetup::installedDriverPath() const {
  return vc::Paths::extensionsFolder() + "/" + kDriverName;
}

bool SmartDriverSetup::installATASmartDriver() {
  const std::string bundle = bundlePath();
  if (bundle.empty()) return false;
  const std::string folder =
      bundle + "/Contents/DiskHealth/" + (majorSystemVersion() < 11 ? "driver_os10.15" : "driver_os11.0");
  const std::string driver = folder + "/" + kDriverName, plugin = folder + "/" + kPluginName;
  // Both parts are checked before anything is copied, so an incomplete bundle leaves the extension
  // folder untouched.
  if (!isFolder(driver) || !isFolder(plugin)) {
    OcLog::Error("SMART driver set-up: the bundle holds no driver at " + folder);
    return false;
  }
  std::string why;
  if (!copyIntoExtensions(plugin, driver, &why)) {
    OcLog::Error("SMART driver set-up failed: " + why);
    return false;
  }
  // A driver waiting for approval counts as a successful install.
  return runKextload(installedDriverPath(), "SMART driver set-up failed: ") != LoadOutcome::failed;
}

SmartDriverSetup::LoadOutcome SmartDriverSetup::runKextload(const std::string& driver, const char* logPrefix) {
  vc::ProcessSpec spec;
  spec.program = vc::SystemTools::path("kextload");
  spec.args = {driver};
  spec.extraEnv = vc::SystemTools::shellEnvironment();
  spec.timeout = kAdminTimeLimit;
  const vc::ProcessResult r = launcher().run(spec);
  if (r.ok()) return LoadOutcome::loaded;
  // The status is trusted to mean "awaiting approval" only if kextload started and exited by
  // itself, not when the runner or a signal ended it.
  if (r.started && !r.endedByRunner() && r.termSignal == 0 && r.exitStatus == kAwaitingApprovalStatus) {
    OcLog::Info("SMART driver installed; it loads once allowed in Privacy & Security");
    return LoadOutcome::awaitingApproval;
  }
  OcLog::Error(logPrefix + r.err + r.startError);
  return LoadOutcome::failed;
}

bool SmartDriverSetup::copyIntoExtensions(const std::string& plugin, const std::string& driver, std::string* why) const {
  // Decides two things: whether the bundle must belong to root throughout, and whether the copy
  // may need a child with fewer rights.
  const bool root = ::geteuid() == 0;
  if (root && (!onlyRootKeeps(plugin) || !onlyRootKeeps(driver))) {
    *why = "the bundle at " + parentOf(driver) + " can be changed by a user: root does not copy it";
    return false;
  }
  const std::string machine = vc::Paths::macsimRoot();
  char real[PATH_MAX];
  vc::FolderFd machineFolder = ::realpath(machine.c_str(), real) ? vc::FolderFd::open(real) : vc::FolderFd();
  struct stat owner {};
  // The owner is read from the descriptor that the copy later starts from, not from the path a
  // second time.
  if (!machineFolder || ::fstat(machineFolder.get(), &owner) != 0) {
    *why = "cannot open the machine folder " + machine + " without links";
    return false;
  }
  auto copy = [&]() {
    vc::FolderFd extensions = machineFolder.child("Library").child("Extensions");
    if (!extensions) {
      *why = "cannot open " + vc::Paths::extensionsFolder() + " without links";
      return false;
    }
    // The plug-in goes first and the driver only after it succeeded. The installed checks look for
    // the driver folder alone, so on a first install it does not appear without its plug-in.
    return install(extensions.get(), plugin, kPluginName, root, why) && install(extensions.get(), driver, kDriverName, root, why);
  };
  // An ordinary user copies with their own rights; root copies directly only when it owns the
  // machine folder.
  if (!root || owner.st_uid == 0) return copy();
  // Root reaches a user's machine folder only as that user: a child drops to
  // the account of the folder's owner (taken from the descriptor), with the
  // groups the user database gives it, never the folder's group, and copies.
  const auto account = vc::UserRights::User::account(owner.st_uid);
  if (!account) {
    *why = "the machine folder's owner has no account";
    return false;
  }
  const auto copied = vc::UserRights::runDropped(*account, [&](int out) {
    if (copy()) return 0;
    // What the child stores in `why` stays in its own memory, so the text goes back through `out`
    // and arrives as copied.output.
    [[maybe_unused]] auto n = ::write(out, why->data(), why->size());
    return 1;
  }, 4096, "smart-dropped", {machineFolder.get()});
  if (copied.status == 0) return true;
  *why = copied.unanswered       ? vc::UserRights::unansweredText()
         : copied.output.empty() ? "cannot drop to the machine owner's rights"
                                 : copied.output;
  return false;
}

const char* SmartDriverSetup::outcomeName(LoadOutcome outcome) {
  switch (outcome) {
    case LoadOutcome::notInstalled: return "notInstalled";
    case LoadOutcome::running: return "running";
    case LoadOutcome::alreadyAsked: return "alreadyAsked";
    case LoadOutcome::loaded: return "loaded";
    case LoadOutcome::awaitingApproval: return "awaitingApproval";
    case LoadOutcome::failed: return "failed";
  }
  // Reached only by a value outside the enumeration, since the switch covers each named outcome.
  return "failed";
}

// The installed and running checks come before the flag is touched, so neither answer uses up the
// single attempt.
SmartDriverSetup::LoadOutcome SmartDriverSetup::loadATASmartDriver() {
  const std::string driver = installedDriverPath();
  if (!isFolder(driver)) return LoadOutcome::notInstalled;
  if (checkATASmartDriverIsRunning()) return LoadOutcome::running;
  {
    std::lock_guard lock(m_);
    if (loadTried_) return LoadOutcome::alreadyAsked;  // one authorisation prompt per process at most
    // Set before kextload runs, so a second caller gets alreadyAsked even while the first still
    // waits, and a failed load is not repeated. The lock ends with this block; holding it for the
    // whole prompt would block bundlePath().
    loadTried_ = true;
  }
  return runKextload(driver, "SMART driver load failed: ");
}

bool SmartDriverSetup::checkATASmartDriverIsRunning() {
  if (!isFolder(installedDriverPath())) return false;
  vc::ProcessSpec spec;
  spec.program = vc::SystemTools::path("kextstat");
  spec.extraEnv = vc::SystemTools::shellEnvironment();
  spec.timeout = kToolLimit;
  // Read through a pipe: no file in a shared folder to predict or plant.
  const vc::ProcessResult r = vc::ProcessRunner::shared().run(spec);
  // The exit status is not consulted: the driver counts as running only if its identifier appears
  // in the listing.
  return r.out.find(kDriverIdentifier) != std::string::npos;
}
