#include "Platform/SystemTools.h"

#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "Platform/Paths.h"

namespace vc::SystemTools {
namespace {

// The macOS paths of the tools macsim stands in for.
constexpr std::array<std::string_view, 18> kMacPaths = {
    "/usr/sbin/diskutil",  "/usr/sbin/asr",    "/usr/sbin/bless",   "/bin/df",
    "/usr/sbin/system_profiler", "/usr/bin/sw_vers", "/usr/bin/csrutil", "/usr/bin/pmset",
    "/sbin/shutdown",      "/sbin/reboot",     "/usr/sbin/kextstat", "/sbin/kextload",
    "/sbin/kextunload",    "/usr/bin/bputil",  "/usr/sbin/ioreg",   "/usr/sbin/sysctl",
    "/usr/sbin/installer", "/usr/bin/kextstat"};

std::string executableFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

std::string basename(std::string_view tool) {
  size_t slash = tool.find_last_of('/');
  return std::string(slash == std::string_view::npos ? tool : tool.substr(slash + 1));
}

bool shellSafe(const std::string& s) {
  for (char c : s) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' || c == '-' || c == '+' ||
          c == ',' || c == ':' || c == '@' || c == '%')) {
      return false;
    }
  }
  return true;
}

std::string shellQuote(const std::string& s) {
  if (shellSafe(s)) return s;
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool wordStart(std::string_view line, size_t at) {
  if (at == 0) return true;
  char before = line[at - 1];
  return before == ' ' || before == '\t' || before == ';' || before == '|' || before == '&' || before == '(' ||
         before == '`' || before == '\n';
}

bool wordEnd(std::string_view line, size_t at) {
  return at == line.size() || std::string_view(" \t;|&)`<>\n").find(line[at]) != std::string_view::npos;
}

}  // namespace

std::string toolsFolder() {
  if (const char* dir = std::getenv("VOLCRAFT_TOOLS_DIR"); dir && dir[0] == '/') return dir;
  std::string exe = executableFolder();
  if (exe.empty()) return "macsim-bin";
  return std::filesystem::path(exe).parent_path().append("macsim-bin").string();
}

std::string path(std::string_view tool) {
  std::string name = basename(tool);
  std::string candidate = toolsFolder() + "/" + name;
  if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  return name;  // not one of the simulated tools: the host's, found through PATH
}

std::vector<std::string> shellEnvironment() {
  const char* hostPath = std::getenv("PATH");
  std::string pathValue = toolsFolder() + ":" + (hostPath && *hostPath ? hostPath : "/usr/bin:/bin:/usr/sbin:/sbin");
  return {"PATH=" + pathValue, "MACSIM_ROOT=" + Paths::macsimRoot()};
}

std::string rewriteMacPaths(std::string_view line) {
  std::string out;
  size_t i = 0;
  char quote = 0;  // the quote we are inside: names and other quoted words stay as given
  size_t escapedEnd = std::string_view::npos;  // just past a backslash pair, which joins words
  while (i < line.size()) {
    const char c = line[i];
    if (quote) {
      if (c == quote) quote = 0;
      else if (quote == '"' && c == '\\' && i + 1 < line.size()) out += line[i++];
      out += line[i++];
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      out += line[i++];
      continue;
    }
    if (c == '\\' && i + 1 < line.size()) {
      out += line[i++];
      out += line[i++];
      escapedEnd = i;
      continue;
    }
    bool replaced = false;
    if (c == '/' && i != escapedEnd && wordStart(line, i)) {
      for (std::string_view mac : kMacPaths) {
        if (line.substr(i, mac.size()) == mac && wordEnd(line, i + mac.size())) {
          out += shellQuote(toolsFolder() + "/" + basename(mac));
          i += mac.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += line[i++];
  }
  return out;
}

std::optional<std::string> hostProgram(std::string_view name) {
  for (const char* folder : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"}) {
    std::string candidate = folder + std::string(name);
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

std::string macsimProgram() {
  std::error_code ec;
  auto target = std::filesystem::canonical(toolsFolder() + "/diskutil", ec);
  return ec ? std::string() : target.string();
}

}  // namespace vc::SystemTools
