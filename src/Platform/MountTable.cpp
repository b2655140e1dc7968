#include "Platform/MountTable.h"

#include <sys/sysmacros.h>

#include <fstream>
#include <sstream>

#include "Platform/DecimalText.h"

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

}  // namespace

std::optional<std::vector<Mount>> read(const std::string& table) {
  std::ifstream in(table);
  if (!in) return std::nullopt;
  std::vector<Mount> mounts;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    Mount m;
    std::string parent, number, root, point, word;
    if (!(fields >> m.id >> parent >> number >> root >> point)) return std::nullopt;
    while (fields >> word && word != "-") {
    }
    const auto device = deviceNumber(number);
    if (!(fields >> m.type) || !device) return std::nullopt;
    // The source may be empty (two spaces): the options are the last field.
    std::string rest;
    std::getline(fields, rest);
    const size_t space = rest.rfind(' ');
    if (space != std::string::npos && space > 0) m.options = rest.substr(space + 1);
    m.device = *device;
    m.point = unescaped(point);
    mounts.push_back(std::move(m));
  }
  return mounts;
}

}  // namespace vc::MountTable
