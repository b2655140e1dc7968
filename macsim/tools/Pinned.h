// Pinned: what root installs or copies, held so that its owner cannot change
// it between the check and the use.
//
// PinnedFile: a file's bytes read once, through one descriptor opened with
// the caller's rights, into an unnamed memory file of this process, hashed
// on the way, then sealed: nobody, this process included, can change it
// afterwards. Later reads use the copy ("/proc/self/fd/N"); root's monitor
// may be handed it and read the very same bytes (CheckedPackage).
//
// An installer application is pinned as a tree: copied, without links, into
// a scratch folder, and its digest (over each file's name, size and bytes)
// taken on that copy. Root's monitor records the digest of each application
// in a package the installer installed, read by root itself from the bytes
// of a package whose digest was named (RootSide::recordPackage); root's
// createinstallmedia uses an application only when its copy has that
// digest. Both run as the machine's owner: the copy is the owner's, and what
// it holds reaches only the owner's disk.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/FolderFd.h"
#include "tools/PackageArchive.h"

namespace macsim::Pinned {

class PinnedFile {
 public:
  // `hexLength` names the hash (Digest); 64 when no digest was asked for.
  // A file of more than `maxBytes` is not copied.
  static std::optional<PinnedFile> make(const std::string& path, size_t hexLength, std::string* why,
                                        uint64_t maxBytes = UINT64_MAX);
  // The same from a file already open for reading, read from where it stands.
  static std::optional<PinnedFile> copyOf(int from, size_t hexLength, uint64_t maxBytes = UINT64_MAX);
  PinnedFile(PinnedFile&& other) noexcept;
  PinnedFile& operator=(PinnedFile&& other) noexcept;
  ~PinnedFile();
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }
  int fd() const { return fd_; }
  const std::string& hex() const { return hex_; }

 private:
  PinnedFile(int fd, std::string hex) : fd_(fd), hex_(std::move(hex)) {}
  int fd_ = -1;
  std::string hex_;
};

// The file an application holds that is never part of its digest: the link
// the installer places to the tool.
inline constexpr char kToolInApp[] = "Contents/Resources/createinstallmedia";

// An application's digest is taken over one line per file it holds (its
// path inside Applications, its size and its bytes' digest), in the order
// of the lines, whoever reads the files: root from a package's bytes as
// they stream by, the worker from a pinned copy of the installed tree.
// The application ("Applications/X.app") a package member of `name`
// counts for, and its path inside Applications; nothing for a member that
// is no file of an application, or is the link to the tool.
struct AppFile {
  std::string app, relative;
};
std::optional<AppFile> appFileOf(const std::string& name);
std::string digestLine(const std::string& relative, uint64_t size, const std::string& hex);
std::string treeDigest(std::vector<std::string> lines);

// The digest root recorded for `app` (relative to the machine folder).
std::optional<std::string> recordedApp(const std::string& app);

// `app` copied into a new folder inside `into`; links and other kinds left out.
struct PinnedTree {
  vc::FolderFd folder;  // holds the copy, named after the application
  std::string path;     // that folder's path in `into`
  std::string digest;
};
std::optional<PinnedTree> pinTree(const std::string& app, const std::string& into, std::string* why);
// Removes the copy.
void discard(PinnedTree& tree);

}  // namespace macsim::Pinned
