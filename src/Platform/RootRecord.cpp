#include "Platform/RootRecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

#include "Platform/RootState.h"

namespace vc::RootRecord {
namespace {

constexpr size_t kMaxBytes = 256 * 1024;

}  // namespace

std::optional<Folder> forOwner(uid_t owner) {
  Folder f{RootState::records(owner), owner};
  if (!f.fd) return std::nullopt;
  return f;
}

std::optional<Folder> open(const std::string& machineFolder) {
  char real[PATH_MAX];
  if (machineFolder.empty() || machineFolder.front() != '/' || !::realpath(machineFolder.c_str(), real)) return std::nullopt;
  FolderFd machine = FolderFd::open(real);
  struct stat st {};
  if (!machine || ::fstat(machine.get(), &st) != 0) return std::nullopt;
  return forOwner(st.st_uid);
}

std::vector<std::string> lines(const Folder& folder, const std::string& name) {
  std::vector<std::string> out;
  int fd = folder.fd.openFile(name, O_RDONLY);
  if (fd < 0) return out;
  struct stat st {};
  std::string text;
  if (::fstat(fd, &st) == 0 && st.st_uid == 0 && !(st.st_mode & (S_IWGRP | S_IWOTH)) && st.st_nlink == 1 &&
      static_cast<size_t>(st.st_size) <= kMaxBytes) {
    text.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    for (ssize_t n; got < text.size() && (n = ::read(fd, text.data() + got, text.size() - got)) > 0;) got += static_cast<size_t>(n);
    text.resize(got);
  }
  ::close(fd);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

bool write(const Folder& folder, const std::string& name, const std::vector<std::string>& lines) {
  if (lines.empty()) return folder.fd.removeFile(name) || errno == ENOENT;
  std::string text;
  for (const std::string& line : lines) {
    if (line.find('\n') != std::string::npos) return false;
    text += line + "\n";
  }
  return folder.fd.replaceFile(name, text);
}

}  // namespace vc::RootRecord
