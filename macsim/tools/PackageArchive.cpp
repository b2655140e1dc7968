#include "tools/PackageArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "model/Text.h"

namespace macsim::PackageArchive {
namespace {

constexpr uint64_t kBlock = 512;
constexpr uint64_t kMaxMembers = 100000;

std::string field(const char* header, size_t offset, size_t length) {
  std::string text(header + offset, length);
  return text.substr(0, text.find('\0'));
}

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

bool fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

}  // namespace

std::optional<std::vector<Member>> read(const std::string& path, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  struct stat st {};
  if (!in || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    fail(why, "cannot read the package");
    return std::nullopt;
  }
  const uint64_t total = static_cast<uint64_t>(st.st_size);
  std::vector<Member> members;
  char header[kBlock];
  for (uint64_t at = 0; at + kBlock <= total;) {
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(header, kBlock)) break;
    if (field(header, 0, 100).empty()) break;  // the end blocks
    if (field(header, 257, 5) != "ustar") {
      fail(why, "the package is not a ustar archive");
      return std::nullopt;
    }
    std::string name = field(header, 0, 100);
    const std::string prefix = field(header, 345, 155);
    if (!prefix.empty()) name = prefix + "/" + name;
    const char type = header[156];
    auto size = octal(field(header, 124, 12));
    const bool folder = type == '5';
    if (!size || !(type == '0' || type == '\0' || folder)) {
      fail(why, "the package holds a member that is no file or folder: " + name);
      return std::nullopt;
    }
    while (!name.empty() && name.back() == '/') name.pop_back();
    if (!safeName(name)) {
      fail(why, "the package names a path outside Applications: " + name);
      return std::nullopt;
    }
    const uint64_t data = at + kBlock, blocks = (*size + kBlock - 1) / kBlock;
    if (*size > total || data + blocks * kBlock > total || members.size() >= kMaxMembers) {
      fail(why, "the package is cut short");
      return std::nullopt;
    }
    members.push_back({name, folder, data, folder ? 0 : *size});
    at = data + blocks * kBlock;
  }
  if (members.empty()) {
    fail(why, "the package is empty");
    return std::nullopt;
  }
  return members;
}

bool extract(const std::string& path, const std::vector<Member>& members, const std::string& base, std::string* why) {
  namespace fs = std::filesystem;
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  for (const Member& m : members) {
    const fs::path target = fs::path(base) / m.name;
    // Nothing on the way may be a link that leads elsewhere.
    for (fs::path p = target.parent_path(); p.string().size() > base.size(); p = p.parent_path()) {
      if (fs::is_symlink(p, ec)) return fail(why, "a link lies on the way to " + m.name);
    }
    if (fs::is_symlink(target, ec)) return fail(why, "a link stands where " + m.name + " goes");
    if (m.folder) {
      fs::create_directories(target, ec);
      if (ec) return fail(why, "cannot make " + m.name);
      continue;
    }
    fs::create_directories(target.parent_path(), ec);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    in.seekg(static_cast<std::streamoff>(m.offset));
    std::string buffer(1 << 16, '\0');
    for (uint64_t left = m.size; left > 0;) {
      const auto n = static_cast<std::streamsize>(std::min<uint64_t>(left, buffer.size()));
      if (!in.read(buffer.data(), n) || !out.write(buffer.data(), n)) return fail(why, "cannot write " + m.name);
      left -= static_cast<uint64_t>(n);
    }
    if (!out.flush()) return fail(why, "cannot write " + m.name);
  }
  return true;
}

}  // namespace macsim::PackageArchive
