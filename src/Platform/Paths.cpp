/*
 * Turns environment variables into folder paths by joining strings; makeFolders() is the one
 * function that changes the disk. The XDG folders resolve through xdg(), which falls back to
 * consoleUserHome() when its variable is unusable. The simulated machine's folders hang off
 * macsimRoot(), and macPathOf() goes the other way, from a host path to the machine's name for it.
 * No result is cached, so two calls agree only while the environment stays unchanged.
 */
#include "Platform/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace vc::Paths {

namespace {

// An environment value we accept as a folder: set, absolute, without the
// trailing slashes (the root stays "/").
std::optional<std::string> folderFromEnv(const char* name) {
  const char* raw = std::getenv(name);
  if (!raw || raw[0] != '/') return std::nullopt;  // unset, empty or relative
  std::string s(raw);
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The root already ends in a slash, so "/" and "tmp" give "/tmp", not "//tmp".
std::string join(const std::string& base, const std::string& rest) {
  return base == "/" ? "/" + rest : base + "/" + rest;
}

// Dots are resolved in the text alone, without asking the disk: "/.", "/.." and "/a/.." all count
// as the root.
bool isRoot(const std::string& path) {
  return std::filesystem::path(path).lexically_normal() == std::filesystem::path("/");
}

std::string passwordHome() {
  struct passwd pw {};
  struct passwd* found = nullptr;
  char buf[4096];
  // A user without an entry is no error for getpwuid_r: it returns 0 and leaves `found` null, so
  // both are tested.
  if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) != 0 || !found || !found->pw_dir) return {};
  // pw_dir points into `buf`, so the text is copied before the buffer goes away.
  std::string dir = found->pw_dir;
  return dir.empty() || dir[0] != '/' ? std::string() : dir;
}

// With HOME=/home/u and XDG_CONFIG_HOME unset, ".config" gives "/home/u/.config".
std::string xdg(const char* name, const char* fallbackUnderHome) {
  if (auto v = folderFromEnv(name)) return *v;
  return join(consoleUserHome(), fallbackUnderHome);
}

std::string volcraftUnder(const char* xdgName, const char* fallback, const char* leaf) {
  return join(join(xdg(xdgName, fallback), "volcraft"), leaf);
}

}  // namespace

std::string consoleUserHome() {
  if (auto v = folderFromEnv("VOLCRAFT_HOME")) return *v;
  if (auto v = folderFromEnv("HOME")) return *v;
  std::string home = passwordHome();
  if (!home.empty()) return home;
  std::string tmp = temporaryFolder();
  // Drops the slash temporaryFolder() adds ("/tmp/" becomes "/tmp") but keeps a lone "/".
  return tmp.size() > 1 ? tmp.substr(0, tmp.size() - 1) : tmp;
}

std::string logsFolder() { return volcraftUnder("XDG_STATE_HOME", ".local/state", "Logs"); }

std::string preferencesFolder() { return volcraftUnder("XDG_CONFIG_HOME", ".config", "Preferences"); }

std::string applicationSupport() {
  return volcraftUnder("XDG_DATA_HOME", ".local/share", "Application Support");
}

std::string launchAgentsFolder() { return volcraftUnder("XDG_CONFIG_HOME", ".config", "LaunchAgents"); }

// The desktop sessions' own folder, shared with every other application.
std::string autostartFolder() { return join(xdg("XDG_CONFIG_HOME", ".config"), "autostart"); }

std::string downloadsFolder() {
  if (auto v = folderFromEnv("XDG_DOWNLOAD_DIR")) return *v;
  return join(consoleUserHome(), "Downloads");
}

// Never the file-system root: the machine's Volumes and etc/hosts must not
// become the host's own.
std::string macsimRoot() {
  if (auto v = folderFromEnv("MACSIM_ROOT"); v && !isRoot(*v)) return *v;
  return join(join(xdg("XDG_DATA_HOME", ".local/share"), "volcraft"), "macsim");
}

std::string volumesFolder() { return join(macsimRoot(), "Volumes"); }

std::string machineUserHome() {
  const std::string home = consoleUserHome();
  const auto slash = home.find_last_of('/');
  std::string name = slash == std::string::npos ? home : home.substr(slash + 1);
  // A home of "/" leaves no name, and "." or ".." would lead out of Users.
  if (name.empty() || name == "." || name == "..") name = "user";
  return join(join(macsimRoot(), "Users"), name);
}

std::string applicationsFolder() { return join(macsimRoot(), "Applications"); }

std::string hostsFile() { return join(macsimRoot(), "etc/hosts"); }

std::string extensionsFolder() { return join(macsimRoot(), "Library/Extensions"); }

std::string macPathOf(const std::string& hostPath) {
  std::string root = macsimRoot();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::error_code ec;
  // A caller may hold a path with symbolic links already resolved, so the root is tried as
  // configured and in resolved form. On an error the configured form is simply tried twice.
  const std::string canonical = std::filesystem::weakly_canonical(root, ec).string();
  for (const std::string& machine : {root, ec ? root : canonical}) {
    if (machine.empty() || machine == "/" || hostPath.compare(0, machine.size(), machine) != 0) continue;
    if (hostPath.size() == machine.size()) return "/";
    if (hostPath[machine.size()] != '/') continue;  // "<machine>-other" is not inside
    // Runs of slashes collapse: "<machine>//Volumes" gives "/Volumes", and "<machine>/" gives "/".
    const size_t rest = hostPath.find_first_not_of('/', machine.size());
    return rest == std::string::npos ? "/" : "/" + hostPath.substr(rest);
  }
  return hostPath;
}

std::string temporaryFolder() {
  std::string dir = folderFromEnv("TMPDIR").value_or("/tmp");
  return dir == "/" ? dir : dir + "/";
}

bool makeFolders(const std::string& path) {
  if (path.empty()) return false;
  std::string built;
  size_t from = 0;
  // For "/a/b" the prefixes are "", "/a" and "/a/b"; the last one sets `from` past the size, which
  // ends the loop.
  while (from <= path.size()) {
    size_t slash = path.find('/', from);
    if (slash == std::string::npos) slash = path.size();
    built = path.substr(0, slash);
    from = slash + 1;
    if (built.empty()) continue;  // the leading '/'
    // EEXIST is also reported for a plain file, so the stat below confirms that the final path is
    // a folder.
    if (::mkdir(built.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace vc::Paths
