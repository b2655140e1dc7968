#include "Platform/MountTable.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "Platform/DecimalText.h"
#include "Platform/UniqueFd.h"

namespace vc::MountTable {
namespace {

// Space, tab, newline and backslash come as three octal digits.
std::string unescaped(const std::string& text) {
  const auto octal = [&](size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '7'; };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      out += static_cast<char>(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) | (text[i + 3] - '0'));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// "7:3" -> its number.
std::optional<dev_t> deviceNumber(const std::string& text) {
  const size_t colon = text.find(':');
  uint64_t major = 0, minor = 0;
  if (colon == std::string::npos || !decimalValue(text.substr(0, colon), major) ||
      !decimalValue(text.substr(colon + 1), minor) || major > 0xfff || minor > 0xfffff) {
    return std::nullopt;
  }
  return ::makedev(static_cast<unsigned>(major), static_cast<unsigned>(minor));
}

// The whole of `table` (a proc file, whose size stat does not tell).
std::optional<std::string> wholeFile(const std::string& table) {
  const UniqueFd fd(::open(table.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  std::string text;
  for (char chunk[65536];;) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return text;
    text.append(chunk, static_cast<size_t>(n));
  }
}

// The next field of `line` from `at` on, split at one space: a source may
// be empty (two spaces in a row).
std::string_view field(std::string_view line, size_t& at) {
  const size_t end = std::min(line.find(' ', at), line.size());
  const std::string_view word = line.substr(at, end - at);
  at = end + 1;
  return word;
}

// One line, "ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [FIELDS…] - TYPE SOURCE SUPER".
std::optional<Mount> parsed(std::string_view line) {
  size_t at = 0;
  Mount m;
  uint64_t parent = 0;
  if (!decimalValue(field(line, at), m.id) || !decimalValue(field(line, at), parent)) return std::nullopt;
  const auto device = deviceNumber(std::string(field(line, at)));
  field(line, at);  // the root of the mount within its file system
  const std::string_view point = field(line, at);
  while (at < line.size() && field(line, at) != "-") {
  }
  m.type = std::string(field(line, at));
  field(line, at);  // the source
  m.options = at < line.size() ? std::string(line.substr(at)) : std::string();
  if (!device || m.type.empty() || point.empty()) return std::nullopt;
  m.device = *device;
  m.point = unescaped(std::string(point));
  return m;
}

}  // namespace

std::optional<std::vector<Mount>> read(const std::string& table) {
  const auto text = wholeFile(table);
  if (!text) return std::nullopt;
  std::vector<Mount> mounts;
  for (size_t start = 0; start < text->size();) {
    const size_t end = std::min(text->find('\n', start), text->size());
    auto m = parsed(std::string_view(*text).substr(start, end - start));
    if (!m) return std::nullopt;
    mounts.push_back(std::move(*m));
    start = end + 1;
  }
  return mounts;
}

}  // namespace vc::MountTable
