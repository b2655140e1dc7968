/*
 * Edits the hosts file as whole text. Each public function first takes the Lock and holds it until
 * it returns, so its read and its write form one step. Two of them called in a row are two steps,
 * and a caller that needs them joined must add its own exclusion. Changes are built in memory and
 * handed to AtomicFile, so a failed check leaves the file untouched.
 */
#include "mac_ntfs/app/private/HostsFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "Platform/AtomicFile.h"
#include "Platform/Paths.h"

namespace Internal::HostsFile {
namespace {

// The lock sits on a file of its own because a replaced hosts file is a new inode, and a lock on
// the old one would guard nothing. Every Lock opens its own descriptor, so threads of one process
// exclude each other too, and a second Lock taken while one is held waits forever.
class Lock {
 public:
  Lock() {
    fd_ = ::open((vc::Paths::hostsFile() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~Lock() {
    if (fd_ >= 0) ::close(fd_);
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  int fd_ = -1;
};

std::vector<std::string> split_by_space(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, ' ')) fields.push_back(field);
  if (!line.empty() && line.back() == ' ') fields.emplace_back();
  return fields;
}

bool belongs(const std::string& line, const std::string& host) {
  auto fields = split_by_space(line);
  return fields.size() >= 2 && fields.back() == host;
}

bool fitsOneLine(const std::string& host) {
  if (host.empty()) return false;
  for (unsigned char c : host) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool readLines(std::vector<std::string>& lines) {
  std::ifstream in(vc::Paths::hostsFile());
  if (!in) {
    std::fprintf(stderr, "Error opening file: %s\n", vc::Paths::hostsFile().c_str());
    return false;
  }
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return true;
}

std::string readWhole() {
  std::ifstream in(vc::Paths::hostsFile(), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

bool contains(const std::string& host) {
  Lock lock;
  std::vector<std::string> lines;
  readLines(lines);
  for (const auto& line : lines) {
    if (belongs(line, host)) return true;
  }
  return false;
}

bool append(const std::string& host) {
  if (!fitsOneLine(host)) {
    std::fprintf(stderr, "Refused host name with a control character\n");
    return false;
  }
  Lock lock;
  std::string path = vc::Paths::hostsFile();
  auto slash = path.rfind('/');
  if (slash != std::string::npos) vc::Paths::makeFolders(path.substr(0, slash));
  // The leading line break keeps the entry off a last line that has no line break of its own.
  std::string text = readWhole() + "\n127.0.0.1    " + host + "\n";
  if (!vc::AtomicFile::write(path, text)) {
    std::fprintf(stderr, "Error opening file for writing: %s\n", path.c_str());
    return false;
  }
  std::printf("Added to /etc/hosts: 127.0.0.1 %s\n", host.c_str());
  return true;
}

bool remove(const std::string& host) {
  Lock lock;
  std::vector<std::string> lines;
  if (!readLines(lines)) return false;
  std::string kept;
  bool dropped = false;
  for (const auto& line : lines) {
    if (belongs(line, host)) {
      dropped = true;
      continue;
    }
    // Each kept line is written with a line break, so an unterminated last line gains one.
    kept += line + "\n";
  }
  if (!dropped) {
    std::printf("Entry not found in /etc/hosts:  %s\n", host.c_str());
    return false;
  }
  if (!vc::AtomicFile::write(vc::Paths::hostsFile(), kept)) {
    std::fprintf(stderr, "Error opening file for writing: %s\n", vc::Paths::hostsFile().c_str());
    return false;
  }
  std::printf("Removed from /etc/hosts:  %s\n", host.c_str());
  return true;
}

}  // namespace Internal::HostsFile
