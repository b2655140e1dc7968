#include "Platform/HostAttachments.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

#include "Platform/FolderFd.h"

namespace vc::HostAttachments {
namespace {

constexpr size_t kMaxBytes = 64 * 1024;

struct Entry {
  uid_t uid;
  dev_t rdev;
  std::string path;
};

struct Folder {
  FolderFd fd;
  uid_t owner = 0;
};

std::optional<Folder> openFolder(const std::string& machineFolder) {
  char real[PATH_MAX];
  if (!::realpath(machineFolder.c_str(), real)) return std::nullopt;
  Folder f{FolderFd::open(real)};
  struct stat st {};
  if (!f.fd || ::fstat(f.fd.get(), &st) != 0) return std::nullopt;
  f.owner = st.st_uid;
  return f;
}

// The record's lines, when the record is root's own: a plain file with one
// link that nobody else may write. Nothing when it is missing or not so.
std::vector<Entry> entries(const FolderFd& folder) {
  std::vector<Entry> out;
  int fd = folder.openFile(kFile, O_RDONLY);
  if (fd < 0) return out;
  struct stat st {};
  std::string text;
  if (::fstat(fd, &st) == 0 && st.st_uid == 0 && !(st.st_mode & (S_IWGRP | S_IWOTH)) && st.st_nlink == 1 &&
      static_cast<size_t>(st.st_size) <= kMaxBytes) {
    text.resize(kMaxBytes);
    ssize_t n = ::read(fd, text.data(), text.size());
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  }
  ::close(fd);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    unsigned long uid = 0;
    unsigned int maj = 0, min = 0;
    char colon = 0;
    Entry e{};
    if (!(words >> uid >> maj >> colon >> min) || colon != ':') continue;
    std::getline(words >> std::ws, e.path);
    e.uid = static_cast<uid_t>(uid);
    e.rdev = ::makedev(maj, min);
    out.push_back(std::move(e));
  }
  return out;
}

bool write(const FolderFd& folder, const std::vector<Entry>& list) {
  if (list.empty()) return folder.removeFile(kFile) || errno == ENOENT;
  std::string text;
  for (const Entry& e : list) {
    text += std::to_string(e.uid) + " " + std::to_string(::major(e.rdev)) + ":" + std::to_string(::minor(e.rdev)) +
            " " + e.path + "\n";
  }
  return folder.replaceFile(kFile, text);
}

}  // namespace

bool recorded(const std::string& machineFolder, dev_t rdev) {
  auto folder = openFolder(machineFolder);
  if (!folder) return false;
  for (const Entry& e : entries(folder->fd)) {
    if (e.uid == folder->owner && e.rdev == rdev) return true;
  }
  return false;
}

bool add(const std::string& machineFolder, dev_t rdev, const std::string& path, std::string* why) {
  auto folder = openFolder(machineFolder);
  if (!folder) {
    if (why) *why = "cannot open the machine folder " + machineFolder;
    return false;
  }
  std::vector<Entry> list;
  for (Entry& e : entries(folder->fd)) {
    if (e.rdev != rdev && e.uid == folder->owner) list.push_back(std::move(e));
  }
  if (path.find('\n') != std::string::npos) return false;
  list.push_back({folder->owner, rdev, path});
  if (::geteuid() != 0 || !write(folder->fd, list)) {
    if (why) *why = "cannot record the device in " + machineFolder + "/" + kFile + " (attaching a host device needs root)";
    return false;
  }
  return true;
}

bool remove(const std::string& machineFolder, dev_t rdev) {
  auto folder = openFolder(machineFolder);
  if (!folder) return false;
  std::vector<Entry> list = entries(folder->fd);
  const size_t before = list.size();
  std::erase_if(list, [&](const Entry& e) { return e.rdev == rdev || e.uid != folder->owner; });
  return list.size() == before || write(folder->fd, list);
}

}  // namespace vc::HostAttachments
