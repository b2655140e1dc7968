// PackageArchive: the simulated installer package, a POSIX ustar archive
// (tar --format=ustar) whose members are the payload, every one under
// "Applications/". Only regular files and folders; a member that is a link,
// a device, an absolute path, a name with "..", a name that is not UTF-8, or
// that lies outside the archive's bytes refuses the whole package before
// anything is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace macsim::PackageArchive {

// The largest package taken (a whole installer package is about 13 GB):
// the installer refuses a larger one before it copies it, and root's
// monitor before it reads one.
inline constexpr uint64_t kMaxBytes = uint64_t{32} << 30;

struct Member {
  std::string name;  // "Applications/X.app/Contents/Info.plist", no trailing '/'
  bool folder = false;
  uint64_t offset = 0;  // of the data in the archive
  uint64_t size = 0;
};

inline constexpr uint64_t kBlock = 512;
inline constexpr uint64_t kMaxMembers = 100000;

// What the header block at `at` of an archive of `total` bytes says, when
// `count` members came before it: a member, the archive's end, or a
// refusal of the whole package (with why). `next` is where the next header
// lies.
struct Header {
  enum class Kind { Member, End, Refused } kind = Kind::End;
  Member member;
  uint64_t next = 0;
  std::string why;
};
Header header(const char (&block)[kBlock], uint64_t at, uint64_t total, size_t count);

// The members of the archive at `path`; nothing (with `why`) when it is refused.
std::optional<std::vector<Member>> read(const std::string& path, std::string* why);
// Writes the members under `base` (folders made as needed).
bool extract(const std::string& path, const std::vector<Member>& members, const std::string& base, std::string* why);

}  // namespace macsim::PackageArchive
