/*
 * Reads a ustar archive in two passes: read lists the members from their headers alone, and
 * extract later writes the listed members below a base folder. header judges one block at a time
 * and tells where the next one lies, so read only seeks from header to header and skips the data.
 * One refused header drops the whole list, so a caller that passes extract only what read returned
 * writes nothing from a refused package. extract opens the archive again by path and relies on the
 * offsets and sizes in the list, so the file must not change in between.
 */
#include "tools/PackageArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <utility>

#include "model/Text.h"

namespace macsim::PackageArchive {
namespace {

// A header field may fill its whole width with no NUL at the end, so the length bounds the text
// first and the cut at a NUL comes second.
std::string field(const char* header, size_t offset, size_t length) {
  std::string text(header + offset, length);
  return text.substr(0, text.find('\0'));
}

// Spaces are skipped, and a text without digits gives nothing rather than 0. The limit is tested
// before each multiplication by 8, which could otherwise lose the top bits. "00000001750" gives
// 1000.
std::optional<uint64_t> octal(const std::string& text) {
  uint64_t value = 0;
  bool any = false;
  for (char c : text) {
    if (c == ' ') continue;
    if (c < '0' || c > '7' || value > (UINT64_MAX >> 3)) return std::nullopt;
    value = value * 8 + static_cast<uint64_t>(c - '0');
    any = true;
  }
  return any ? std::optional<uint64_t>(value) : std::nullopt;
}

// The slash in the prefix test matters: "Applications2/x" is refused. Each part between slashes is
// then checked, so "Applications/../x" and "Applications//x" fail too, while an empty part after a
// final slash passes.
bool safeName(const std::string& name) {
  if (name.empty() || name.front() == '/') return false;
  if (name != "Applications" && name.rfind("Applications/", 0) != 0) return false;
  if (!Text::validUtf8(name)) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part == ".." || part == "." || (part.empty() && end != name.size())) return false;
    start = end + 1;
  }
  return true;
}

// Returns false so that a caller can report and leave in one statement; why may be null.
bool fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

}  // namespace

Header header(const char (&block)[kBlock], uint64_t at, uint64_t total, size_t count) {
  Header h;
  auto refused = [&](const std::string& why) {
    h.kind = Header::Kind::Refused;
    h.why = why;
    return h;
  };
  if (field(block, 0, 100).empty()) return h;  // the end blocks
  if (field(block, 257, 5) != "ustar") return refused("the package is not a ustar archive");
  std::string name = field(block, 0, 100);
  const std::string prefix = field(block, 345, 155);
  // ustar splits a long path over two fields, so prefix "Applications/X.app/Contents" and name
  // "Info.plist" make one path.
  if (!prefix.empty()) name = prefix + "/" + name;
  const char type = block[156];
  auto size = octal(field(block, 124, 12));
  const bool folder = type == '5';
  // A regular file is marked '0' or, in older archives, by a NUL byte.
  if (!size || !(type == '0' || type == '\0' || folder)) {
    return refused("the package holds a member that is no file or folder: " + name);
  }
  while (!name.empty() && name.back() == '/') name.pop_back();
  if (!safeName(name)) return refused("the package names a path outside Applications: " + name);
  // Data fills whole blocks: 1000 bytes take (1000 + 511) / 512 = 2, so a header at 0 has its data
  // at 512 and the next header at 1536.
  const uint64_t data = at + kBlock, blocks = (*size + kBlock - 1) / kBlock;
  // The size is compared with the total first, because a huge one could wrap the rounding above to
  // few blocks and pass the second test.
  if (*size > total || data + blocks * kBlock > total || count >= kMaxMembers) return refused("the package is cut short");
  h.kind = Header::Kind::Member;
  // A folder is listed with size 0, but next still steps over whatever data its header declares.
  h.member = {name, folder, data, folder ? 0 : *size};
  h.next = data + blocks * kBlock;
  return h;
}

std::optional<std::vector<Member>> read(const std::string& path, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  struct stat st {};
  if (!in || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    fail(why, "cannot read the package");
    return std::nullopt;
  }
  const uint64_t total = static_cast<uint64_t>(st.st_size);
  if (total > kMaxBytes) {
    fail(why, "the package is larger than " + std::to_string(kMaxBytes >> 30) + " GiB");
    return std::nullopt;
  }
  std::vector<Member> members;
  char block[kBlock];
  // next lies at least one block past at, so the loop always advances. An archive that stops
  // without end blocks is accepted.
  for (uint64_t at = 0; at + kBlock <= total;) {
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(block, kBlock)) break;
    Header h = header(block, at, total, members.size());
    if (h.kind == Header::Kind::End) break;
    if (h.kind == Header::Kind::Refused) {
      fail(why, h.why);
      return std::nullopt;
    }
    members.push_back(std::move(h.member));
    at = h.next;
  }
  if (members.empty()) {
    fail(why, "the package is empty");
    return std::nullopt;
  }
  return members;
}

namespace {

// An open descriptor, closed when it goes.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  // Swapping hands the old descriptor to the temporary, which closes it. extract relies on this
  // when it replaces folder by its own child: the parent stays open until the child has been
  // opened.
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

// The folder `name` inside `parent`, made when missing; never a link.
Fd folderAt(int parent, const std::string& name) {
  // An existing name is no error yet; the open below decides, as it fails on a file or a link.
  if (::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) return Fd();
  return Fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// A new file `name` inside `parent`. What stood there (a file of an earlier
// install, or a link) is removed itself, never what a link points at.
Fd newFileAt(int parent, const std::string& name) {
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(parent, name.c_str(), flags, 0644);
  // unlinkat without flags does not remove a folder, so a folder of this name makes the call fail.
  // O_EXCL guards the second try as well.
  if (fd < 0 && errno == EEXIST && ::unlinkat(parent, name.c_str(), 0) == 0) fd = ::openat(parent, name.c_str(), flags, 0644);
  return Fd(fd);
}

// pread leaves the archive's file position alone. Reaching the end before size bytes is a failure,
// and the inner loop finishes writes that took only part of the buffer.
bool copyBytes(int from, uint64_t offset, uint64_t size, int to) {
  std::string buffer(1 << 16, '\0');
  for (uint64_t done = 0; done < size;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size - done, buffer.size()));
    const ssize_t n = ::pread(from, buffer.data(), want, static_cast<off_t>(offset + done));
    if (n <= 0) return false;
    for (ssize_t put = 0; put < n;) {
      const ssize_t w = ::write(to, buffer.data() + put, static_cast<size_t>(n - put));
      if (w <= 0) return false;
      put += w;
    }
    done += static_cast<uint64_t>(n);
  }
  return true;
}

}  // namespace

// Every member is reached from the base folder's descriptor, one folder at a
// time with O_NOFOLLOW: a folder swapped for a link while this runs (maybe as
// root, in a folder the caller owns) stops the extraction instead of leading
// it elsewhere.
bool extract(const std::string& path, const std::vector<Member>& members, const std::string& base, std::string* why) {
  Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  Fd root(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!in || !root) return fail(why, "cannot open the package or its target");
  for (const Member& m : members) {
    // "Applications/X.app/Info.plist" gives three parts: the first two are opened as folders and
    // the last is what gets made.
    std::vector<std::string> parts;
    for (size_t start = 0; start <= m.name.size();) {
      size_t end = std::min(m.name.find('/', start), m.name.size());
      parts.push_back(m.name.substr(start, end - start));
      start = end + 1;
    }
    // A duplicate, so that closing it on the way down leaves root open for the next member.
    Fd folder(::dup(root.get()));
    for (size_t i = 0; i + 1 < parts.size() && folder; ++i) folder = folderAt(folder.get(), parts[i]);
    if (!folder) return fail(why, "a link or file lies on the way to " + m.name);
    if (m.folder) {
      if (!folderAt(folder.get(), parts.back())) return fail(why, "cannot make " + m.name);
      continue;
    }
    Fd out = newFileAt(folder.get(), parts.back());
    if (!out || !copyBytes(in.get(), m.offset, m.size, out.get())) return fail(why, "cannot write " + m.name);
  }
  return true;
}

}  // namespace macsim::PackageArchive
