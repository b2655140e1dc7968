#include "Platform/RootState.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace vc::RootState {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool rootsOwn(int fd) {
  struct stat st {};
  return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == 0 && (st.st_mode & 077) == 0;
}

// `name` inside `at`, made 0700 when missing, and root's own.
FolderFd ownChild(const FolderFd& at, const std::string& name) {
  if (!at || !FolderFd::singleName(name)) return {};
  if (::mkdirat(at.get(), name.c_str(), 0700) != 0 && errno != EEXIST) return {};
  FolderFd child(::openat(at.get(), name.c_str(), kFolderFlags));
  return rootsOwn(child.get()) ? std::move(child) : FolderFd();
}

// "/var/lib/volcraft" as a descriptor: the folder above it is the system's.
FolderFd systemBase(const std::string& path) {
  const size_t slash = path.rfind('/');
  return ownChild(FolderFd::open(path.substr(0, slash)), path.substr(slash + 1));
}

FolderFd base(const char* kind, const char* system) {
  if (::geteuid() != 0) return {};
  const std::string test = testSetting();
  if (!test.empty()) return ownChild(FolderFd::open(test), kind);
  return systemBase(system);
}

}  // namespace

std::string testSetting() {
  const char* text = std::getenv(kTestVariable);
  if (!text || *text != '/') return {};
  FolderFd folder = FolderFd::open(text);
  return rootsOwn(folder.get()) ? std::string(text) : std::string();
}

std::string pauseFolder() {
  const char* text = std::getenv(kPauseVariable);
  if (text && *text == '/') {
    FolderFd folder = FolderFd::open(text);
    return rootsOwn(folder.get()) ? std::string(text) : std::string();
  }
  const std::string test = testSetting();
  return test.empty() ? test : test + "/pause";
}

std::vector<std::string> testEnvironment() {
  std::vector<std::string> words;
  if (const std::string test = testSetting(); !test.empty()) words.push_back(std::string(kTestVariable) + "=" + test);
  const char* pauses = std::getenv(kPauseVariable);
  if (pauses && *pauses == '/' && !pauseFolder().empty()) words.push_back(std::string(kPauseVariable) + "=" + pauses);
  return words;
}

void keepTestEnvironment(const std::vector<std::string>& settings) {
  for (const std::string& word : settings) {
    const size_t equals = word.find('=');
    if (equals != std::string::npos) ::setenv(word.substr(0, equals).c_str(), word.substr(equals + 1).c_str(), 1);
  }
}

namespace {

// The armed point `name` ("<pauses>/<name>", root's): its path, or "".
std::string armedPoint(const char* name) {
  const std::string pauses = pauseFolder();
  if (pauses.empty() || ::geteuid() != 0) return {};
  const std::string point = pauses + "/" + name;
  struct stat st {};
  return ::stat(point.c_str(), &st) == 0 && st.st_uid == 0 ? point : std::string();
}

}  // namespace

FolderFd records(uid_t uid) { return ownChild(base("lib", kLib), std::to_string(uid)); }
FolderFd running(uid_t uid) { return ownChild(base("run", kRun), std::to_string(uid)); }
FolderFd devices() { return ownChild(base("run", kRun), "devices"); }

std::vector<uid_t> recordOwners() {
  std::vector<uid_t> owners;
  const FolderFd lib = base("lib", kLib);
  const auto names = lib ? FolderFd::namesIn(lib.get()) : std::nullopt;
  for (const std::string& name : names.value_or(std::vector<std::string>())) {
    char* end = nullptr;
    const unsigned long uid = std::strtoul(name.c_str(), &end, 10);
    if (!name.empty() && *end == '\0' && uid < static_cast<unsigned long>(static_cast<uid_t>(-1)) &&
        std::to_string(uid) == name) {
      owners.push_back(static_cast<uid_t>(uid));
    }
  }
  return owners;
}

std::string recordsPath(uid_t uid) {
  const std::string test = testSetting();
  return (test.empty() ? std::string(kLib) : test + "/lib") + "/" + std::to_string(uid);
}

std::string runningPath(uid_t uid) {
  const std::string test = testSetting();
  return (test.empty() ? std::string(kRun) : test + "/run") + "/" + std::to_string(uid);
}

DroppedPause::DroppedPause(const char* name) {
  const std::string point = name ? armedPoint(name) : std::string();
  if (point.empty()) return;
  point_ = UniqueFd(::open(point.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  reached_ = UniqueFd(::open((point + ".reached").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
}

std::vector<int> DroppedPause::descriptors() const {
  std::vector<int> held;
  for (const UniqueFd* fd : {&point_, &reached_}) {
    if (fd->valid()) held.push_back(fd->get());
  }
  return held;
}

void DroppedPause::wait() const {
  if (!point_ || !reached_) return;
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::write(reached_.get(), pid.data(), pid.size()) != static_cast<ssize_t>(pid.size())) return;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  struct stat st {};
  while (::fstat(point_.get(), &st) == 0 && st.st_nlink > 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::optional<std::chrono::seconds> testLimit(const char* name) {
  const std::string test = testSetting();
  if (test.empty() || ::geteuid() != 0) return std::nullopt;
  const UniqueFd file(::open((test + "/limit-" + name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  char text[16] = {};
  if (!file || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0 ||
      ::read(file.get(), text, sizeof text - 1) <= 0) {
    return std::nullopt;
  }
  char* end = nullptr;
  const long seconds = std::strtol(text, &end, 10);
  if (end == text || seconds < 0) return std::nullopt;
  return std::chrono::seconds(seconds);
}

void pause(const char* name) {
  const std::string point = armedPoint(name);
  if (point.empty()) return;
  struct stat st {};
  const int reached = ::open((point + ".reached").c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (reached >= 0) ::close(reached);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (::stat(point.c_str(), &st) == 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace vc::RootState
