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
// in a package the installer installed, read by root itself from the sealed
// copy of a package whose digest was named (RootSide::recordPackage); root's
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

// The size of `fd` when it is a memory file sealed against writing, growing
// and shrinking (as PinnedFile makes them) and open for reading; nothing
// otherwise. Such a file gives whoever reads it the bytes its maker wrote,
// never an answer that depends on the reader's rights (as a procfs or sysfs
// file does): root takes a file from a worker only in this form.
std::optional<uint64_t> sealedSize(int fd);
// sealedSize() of a copy root will read through: at most `maxBytes`, and
// mostly stored bytes. A sealed file's size is its maker's word and costs
// nothing when it is holes; every byte of it costs its reader a read. Such
// a copy is refused (nothing), and no byte of it is read.
std::optional<uint64_t> sealedWithin(int fd, uint64_t maxBytes);

// The file an application holds that is never part of its digest: the link
// the installer places to the tool.
inline constexpr char kToolInApp[] = "Contents/Resources/createinstallmedia";

// The digest of each application ("Applications/X.app") among `members`,
// read from the package at `path`. `goOn` (when given) is asked before each
// chunk read; nothing once it says no.
std::optional<std::map<std::string, std::string>> appDigests(const std::string& path,
                                                             const std::vector<PackageArchive::Member>& members,
                                                             const std::function<bool()>& goOn = {});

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
