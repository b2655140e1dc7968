/*
 * Takes copies of files and application folders that no longer depend on their source, together
 * with a digest of what was copied. A single file goes into a sealed memory file (PinnedFile), a
 * tree into a fresh folder made by mkdtemp (pinTree). Both pass through copyHashing, which hashes
 * the very bytes it writes, so the digest describes the copy even if the source changes meanwhile.
 * A tree's digest is built from one digestLine per file, and appFileOf turns archive member names
 * into the same relative form, so lines made from either can be compared.
 */
#include "tools/Pinned.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "core/Digest.h"
#include "Platform/UniqueFd.h"
#include "core/RootSide.h"

namespace macsim::Pinned {
namespace {

constexpr size_t kChunk = 1 << 16;

// Goes on after partial writes and interrupts; a write of 0 bytes counts as failure, which keeps
// the loop from spinning.
bool writeAll(int fd, const char* bytes, size_t n) {
  for (size_t put = 0; put < n;) {
    const ssize_t w = ::write(fd, bytes + put, n - put);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    put += static_cast<size_t>(w);
  }
  return true;
}

// Copies all of `from` to `to` (when given), hashing the bytes; the digest
// or nothing on a read or write failure, or past `maxBytes`.
std::optional<std::string> copyHashing(int from, int to, size_t hexLength, uint64_t* size = nullptr,
                                       uint64_t maxBytes = UINT64_MAX) {
  // Reading begins at the descriptor's current position, not at the start of the file. With to at
  // -1 the bytes are only hashed.
  Digest digest(hexLength);
  std::string buffer(kChunk, '\0');
  uint64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    // total never exceeds maxBytes, so the subtraction cannot wrap. With a limit of 100 and 90
    // read, a further 20 bytes are refused before they are hashed or written.
    if (static_cast<uint64_t>(n) > maxBytes - total) return std::nullopt;
    digest.add(buffer.data(), static_cast<size_t>(n));
    if (to >= 0 && !writeAll(to, buffer.data(), static_cast<size_t>(n))) return std::nullopt;
    total += static_cast<uint64_t>(n);
  }
  if (size) *size = total;
  std::string hex = digest.hex();
  return hex.empty() ? std::nullopt : std::optional(hex);
}

// True for a path that ends in "/" followed by kToolInApp. The size test comes first, since the
// last line reads the character before the match. copyTree and appFileOf both ask here, so they
// leave out the same file.
bool isTool(const std::string& relative) {
  const std::string tool = kToolInApp;
  return relative.size() > tool.size() && relative.compare(relative.size() - tool.size(), tool.size(), tool) == 0 &&
         relative[relative.size() - tool.size() - 1] == '/';
}

// Copies the tree under `src` (opened with the owner's rights) into `dst`
// (root's), adding a digest line per file named `prefix` + its path.
bool copyTree(int src, int dst, const std::string& prefix, std::vector<std::string>& lines, int depth) {
  if (depth > 64) return false;
  const auto names = vc::FolderFd::namesIn(src);
  if (!names) return false;
  for (const std::string& name : *names) {
    struct stat st {};
    if (::fstatat(src, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    const std::string relative = prefix + name;
    if (S_ISDIR(st.st_mode)) {
      const int from = ::openat(src, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      int to = -1;
      // mkdirat must make the folder itself: a name already present in the target fails the copy
      // instead of being merged into.
      if (::mkdirat(dst, name.c_str(), 0755) == 0) to = ::openat(dst, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      const bool ok = from >= 0 && to >= 0 && copyTree(from, to, relative + "/", lines, depth + 1);
      if (from >= 0) ::close(from);
      if (to >= 0) ::close(to);
      if (!ok) return false;
    } else if (S_ISREG(st.st_mode) && !isTool(relative)) {
      const int from = ::openat(src, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      const int to = ::openat(dst, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      uint64_t size = 0;
      // The name may lead to something else by the time it is opened, so the kind is checked again
      // on the descriptor that is read.
      struct stat opened {};
      const auto hex = from >= 0 && to >= 0 && ::fstat(from, &opened) == 0 && S_ISREG(opened.st_mode)
                           ? copyHashing(from, to, 64, &size)
                           : std::nullopt;
      if (from >= 0) ::close(from);
      if (to >= 0) ::close(to);
      if (!hex) return false;
      lines.push_back(digestLine(relative, size, *hex));
    }
  }
  return true;
}

// Empties the folder `fd` through descriptors only.
void emptyFolder(int fd, int depth) {
  const auto names = depth < 64 ? vc::FolderFd::namesIn(fd) : std::nullopt;
  if (!names) return;
  for (const std::string& name : *names) {
    // Removes files and links directly. A folder makes this call fail and is opened, emptied and
    // removed below.
    if (::unlinkat(fd, name.c_str(), 0) == 0) continue;
    const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0) continue;
    emptyFolder(child, depth + 1);
    ::close(child);
    ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
  }
}

}  // namespace

// Also takes a half-made tree, as pinTree passes one after a failure. The contents must go first,
// because rmdir refuses a folder that still holds something.
void discard(PinnedTree& tree) {
  if (tree.folder) emptyFolder(tree.folder.get(), 0);
  tree.folder = vc::FolderFd();
  if (!tree.path.empty()) ::rmdir(tree.path.c_str());  // only an empty folder, never through a link
}

std::optional<PinnedFile> PinnedFile::make(const std::string& path, size_t hexLength, std::string* why,
                                           uint64_t maxBytes) {
  const int from = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  if (from < 0 || ::fstat(from, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (from >= 0) ::close(from);
    if (why) *why = "cannot open " + path;
    return std::nullopt;
  }
  // The size test spares copying a file that is too large from the start; copyOf gets the limit as
  // well because the file can grow while it is read.
  const bool tooLarge = static_cast<uint64_t>(st.st_size) > maxBytes;
  auto pinned = tooLarge ? std::nullopt : copyOf(from, hexLength, maxBytes);
  ::close(from);
  if (!pinned && why) *why = tooLarge ? path + " is larger than " + std::to_string(maxBytes >> 30) + " GiB" : "cannot read " + path;
  return pinned;
}

// from stays open and belongs to the caller; the memory file belongs to the PinnedFile, or is
// closed here on failure.
std::optional<PinnedFile> PinnedFile::copyOf(int from, size_t hexLength, uint64_t maxBytes) {
  const int to = ::memfd_create("pinned-file", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  auto hex = to >= 0 ? copyHashing(from, to, hexLength, nullptr, maxBytes) : std::nullopt;
  // Added only after the copy, since they forbid writing and resizing; F_SEAL_SEAL also fixes the
  // set of seals itself.
  constexpr int kSeals = F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;
  // Whoever is handed the descriptor reads from its start.
  if (hex && (::fcntl(to, F_ADD_SEALS, kSeals) != 0 || ::lseek(to, 0, SEEK_SET) != 0)) hex.reset();
  if (!hex) {
    if (to >= 0) ::close(to);
    return std::nullopt;
  }
  return PinnedFile(to, std::move(*hex));
}

// The source is left with -1, so its destructor closes nothing.
PinnedFile::PinnedFile(PinnedFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)), hex_(std::move(other.hex_)) {}

// The descriptor held before passes to other and is closed when other is destroyed.
PinnedFile& PinnedFile::operator=(PinnedFile&& other) noexcept {
  std::swap(fd_, other.fd_);
  std::swap(hex_, other.hex_);
  return *this;
}

PinnedFile::~PinnedFile() {
  if (fd_ >= 0) ::close(fd_);
}

// A path cannot contain a NUL, so the fields cannot run together: "a1" with size 2 and "a" with
// size 12 give different lines.
std::string digestLine(const std::string& relative, uint64_t size, const std::string& hex) {
  return relative + '\0' + std::to_string(size) + '\0' + hex + '\n';
}

// Sorting makes the digest independent of the order in which folders list their names. The lines
// come by value, so the caller's order is untouched.
std::string treeDigest(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  Digest d;
  for (const std::string& l : lines) d.add(l);
  return d.hex();
}

// "Applications/X.app/Contents/Info.plist" gives app "Applications/X.app" and relative
// "X.app/Contents/Info.plist". The application folder's own entry has no further slash and gives
// nothing, as do the tool and anything outside an ".app" folder.
std::optional<AppFile> appFileOf(const std::string& name) {
  const std::string apps = "Applications/";
  const size_t slash = name.find('/', apps.size());
  if (name.rfind(apps, 0) != 0 || slash == std::string::npos) return std::nullopt;
  AppFile file{name.substr(0, slash), name.substr(apps.size())};
  if (file.app.size() < 4 || file.app.compare(file.app.size() - 4, 4, ".app") != 0 || isTool(file.relative)) {
    return std::nullopt;
  }
  return file;
}

// Splits each line at its first space only, so an application's path may itself hold spaces. The
// first matching line wins.
std::optional<std::string> recordedApp(const std::string& app) {
  for (const std::string& line : RootSide::installedApps()) {
    const size_t space = line.find(' ');
    if (space != std::string::npos && line.substr(space + 1) == app) return line.substr(0, space);
  }
  return std::nullopt;
}

std::optional<PinnedTree> pinTree(const std::string& app, const std::string& into, std::string* why) {
  const std::string name = std::filesystem::path(app).filename().string();
  const int from = ::open(app.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  ::mkdir(into.c_str(), 0755);
  PinnedTree tree;
  // mkdtemp replaces the X's in place, so afterwards this string holds the real path.
  std::string folder = into + "/pinned-XXXXXX";
  int top = -1;
  if (::mkdtemp(folder.data())) {
    tree.folder = vc::FolderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (tree.folder && vc::FolderFd::singleName(name) && ::mkdirat(tree.folder.get(), name.c_str(), 0755) == 0) {
      top = ::openat(tree.folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
  }
  // Set before the outcome is known, because discard needs the path to remove the folder after a
  // failed copy.
  tree.path = folder;
  std::vector<std::string> lines;
  // The prefix starts each line with the application's own name, as in
  // "X.app/Contents/Info.plist".
  const bool ok = from >= 0 && top >= 0 && copyTree(from, top, name + "/", lines, 0);
  if (from >= 0) ::close(from);
  if (top >= 0) ::close(top);
  if (!ok) {
    discard(tree);
    if (why) *why = "cannot copy the application " + app;
    return std::nullopt;
  }
  tree.digest = treeDigest(std::move(lines));
  return tree;
}

}  // namespace macsim::Pinned
