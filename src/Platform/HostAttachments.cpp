#include "Platform/HostAttachments.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <sstream>

#include "Platform/RootRecord.h"
#include "Platform/UniqueFd.h"

namespace vc::HostAttachments {
namespace {

// "major:minor identity path"
std::vector<Device> entries(const RootRecord::Folder& folder) {
  std::vector<Device> out;
  for (const std::string& line : RootRecord::lines(folder, kFile)) {
    std::istringstream words(line);
    unsigned int maj = 0, min = 0;
    char colon = 0;
    std::string identity;
    Device d{};
    if (!(words >> maj >> colon >> min >> identity) || colon != ':') continue;
    auto parsed = DeviceIdentity::parse(identity);
    if (!parsed) continue;
    std::getline(words >> std::ws, d.path);
    d.rdev = ::makedev(maj, min);
    d.identity = *parsed;
    out.push_back(std::move(d));
  }
  return out;
}

bool write(const RootRecord::Folder& folder, const std::vector<Device>& list) {
  std::vector<std::string> lines;
  for (const Device& d : list) {
    lines.push_back(std::to_string(::major(d.rdev)) + ":" + std::to_string(::minor(d.rdev)) + " " + d.identity.text() +
                    " " + d.path);
  }
  return RootRecord::write(folder, kFile, lines);
}

}  // namespace

std::vector<Device> recordedFor(uid_t owner) {
  auto folder = RootRecord::forOwner(owner);
  return folder ? entries(*folder) : std::vector<Device>();
}

std::vector<Device> recordedIn(const RootRecord::Folder& folder) { return entries(folder); }

bool matches(const Device& d, int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode) || st.st_rdev != d.rdev) return false;
  const auto identity = DeviceIdentity::of(fd);
  return identity && *identity == d.identity;
}

std::optional<Device> recordedAt(uid_t owner, const std::string& path) {
  for (Device& d : recordedFor(owner)) {
    if (!path.empty() && d.path == path) return std::move(d);
  }
  return std::nullopt;
}

int open(const Device& d, int flags) {
  const UniqueFd node(::open(d.path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!node || ::fstat(node.get(), &st) != 0 || !S_ISBLK(st.st_mode) || st.st_rdev != d.rdev ||
      !d.identity.agreesUnopened(node.get())) {
    return -1;
  }
  // The very node checked (its number cannot change), reopened through its
  // descriptor; the medium behind the number can, so the whole identity is
  // checked again on what was opened.
  const int fd = ::open(("/proc/self/fd/" + std::to_string(node.get())).c_str(), (flags & O_ACCMODE) | O_CLOEXEC);
  if (fd >= 0 && matches(d, fd)) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

bool add(const std::string& machineFolder, int fd, const std::string& path, std::string* why) {
  auto folder = RootRecord::open(machineFolder);
  if (!folder) {
    if (why) *why = ::geteuid() != 0 ? "attaching a host device needs root"
                                     : "cannot open the machine folder " + machineFolder + " or root's records";
    return false;
  }
  struct stat st {};
  const auto identity = DeviceIdentity::of(fd);
  if (::fstat(fd, &st) != 0 || !identity) {
    if (why) *why = path + " is not a block device";
    return false;
  }
  std::vector<Device> list = entries(*folder);
  std::erase_if(list, [&](const Device& d) { return d.rdev == st.st_rdev; });
  list.push_back({st.st_rdev, *identity, path});
  if (path.find('\n') != std::string::npos || !write(*folder, list)) {
    if (why) *why = "cannot record the device in root's records";
    return false;
  }
  return true;
}

bool remove(uid_t owner, dev_t rdev) {
  auto folder = RootRecord::forOwner(owner);
  if (!folder) return false;
  std::vector<Device> list = entries(*folder);
  const size_t before = list.size();
  std::erase_if(list, [&](const Device& d) { return d.rdev == rdev; });
  return list.size() == before || write(*folder, list);
}

}  // namespace vc::HostAttachments
