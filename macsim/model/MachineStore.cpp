#include "model/MachineStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "Platform/DiskEvents.h"
#include "Platform/Paths.h"
#include "model/MachineJson.h"

namespace macsim {

MachineStore::MachineStore(std::string root) : root_(std::move(root)) {
  // Absolute, so no path handed to a host tool can begin with "-".
  std::error_code ec;
  if (!root_.empty() && root_.front() != '/') {
    auto absolute = std::filesystem::absolute(root_, ec);
    if (!ec) root_ = absolute.string();
  }
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

std::string MachineStore::absolute(const std::string& stored) const {
  if (stored.empty() || stored.front() == '/') return stored;
  return root_ + "/" + stored;
}

std::string MachineStore::relative(const std::string& absolutePath) const {
  std::string prefix = root_ + "/";
  if (absolutePath.rfind(prefix, 0) == 0) return absolutePath.substr(prefix.size());
  return absolutePath;
}

bool MachineStore::exists() const {
  struct stat st {};
  return ::stat(machineFile().c_str(), &st) == 0;
}

namespace {

// A machine's file far larger than any machine's.
constexpr size_t kMaxMachineBytes = size_t{64} << 20;

enum class Text { read, missing, notPlain };

// machine.json's bytes, read without waiting: a named pipe or a device in
// its place is refused at once rather than left to hold the reader.
Text readPlain(const std::string& path, std::string& out) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Text::missing : Text::notPlain;
  struct stat st {};
  Text result = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? Text::read : Text::notPlain;
  char buffer[65536];
  for (ssize_t n = 1; result == Text::read && n > 0;) {
    n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) n = 1;
    else if (n < 0 || out.size() + static_cast<size_t>(n) > kMaxMachineBytes) result = Text::notPlain;
    else out.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return result;
}

}  // namespace

std::optional<Machine> MachineStore::load(std::string* why) const {
  std::string text;
  const Text read = readPlain(machineFile(), text);
  if (read != Text::read) {
    if (why) {
      *why = read == Text::missing ? "no machine at " + root_ + " (run: macsim init)"
                                   : machineFile() + " is not a plain file of at most 64 MiB that can be read";
    }
    return std::nullopt;
  }
  std::string parseError;
  auto machine = machineFromJson(text, &parseError);
  if (!machine && why) *why = "machine.json is not readable: " + parseError;
  return machine;
}

bool MachineStore::save(const Machine& machine, std::string* why) const {
  std::string text;
  try {
    text = machineToJson(machine);
  } catch (const std::exception&) {
    // A name that is not UTF-8 cannot be stored; the call fails instead of aborting.
    if (why) *why = "cannot store a name that is not UTF-8 text in " + machineFile();
    return false;
  }
  // Saving what is there already changes nothing and is not announced.
  if (std::string old; readPlain(machineFile(), old) == Text::read && old == text) return true;
  std::string tmp = machineFile() + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) {
    if (why) *why = "cannot write in " + root_;
    return false;
  }
  ::fchmod(fd, 0644);
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // No fsync: the rename is what makes concurrent readers safe, and a
  // simulated machine does not need to survive a power cut.
  bool ok = ::close(fd) == 0 && done == text.size();
  if (ok) {
    // Whoever watches the machine (the device monitor) waits while the change
    // is under way, hears of it when it is done, and knows a scan that ran
    // across the replace saw half of it.
    vc::DiskEvents::beginChange(root_);
    ok = ::rename(tmp.c_str(), machineFile().c_str()) == 0;
    vc::DiskEvents::endChange(root_);
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    if (why) *why = "cannot replace " + machineFile();
    return false;
  }
  return true;
}

FileLock MachineStore::lock(FileLock::Mode mode) const { return FileLock(root_ + "/.machine.lock", mode); }

FileLock MachineStore::lockWithin(std::chrono::milliseconds limit) const {
  return FileLock(root_ + "/.machine.lock", FileLock::Mode::Exclusive, limit);
}

std::string MachineStore::defaultRoot() { return vc::Paths::macsimRoot(); }

}  // namespace macsim
